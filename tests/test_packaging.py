"""What the installed distribution holds and declares, and the walkthrough run with and
without the host package `vesko`."""

import fnmatch
import importlib.metadata
import os
import re
import subprocess
import sys
from pathlib import Path, PurePosixPath

import pytest

import vesko_core

ROOT = Path(__file__).resolve().parent.parent
WALKTHROUGH = ROOT / "examples" / "walkthrough.py"


@pytest.fixture(scope="module")
def distribution():
    """The installed vesko-core distribution that the imported module comes from."""
    module_file = Path(vesko_core.__file__).resolve()
    try:
        dist = importlib.metadata.distribution("vesko-core")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip(f"vesko_core comes from a dev build ({module_file}), not an installed wheel")
    if not any(Path(dist.locate_file(f)).resolve() == module_file for f in dist.files or []):
        pytest.skip(f"vesko_core comes from {module_file}, not from the installed vesko-core distribution")
    return dist


def is_ours(path):
    """Whether an installed file carries one of the names the wheel may use. The host
    package `vesko` is not ours: installing or removing vesko-core must never touch it."""
    top = path.parts[0]
    if len(path.parts) == 1:
        return fnmatch.fnmatch(top, "vesko_core*.so") or top == "_vesko_core.py"
    if top == "__pycache__":
        return len(path.parts) == 2 and fnmatch.fnmatch(path.name, "_vesko_core.*.pyc")
    return (top in ("vesko_core-stubs", "_vesko_core-stubs", "vesko_core_arrays-stubs")
            or fnmatch.fnmatch(top, "vesko_core-*.dist-info"))


@pytest.mark.parametrize(
    ("path", "ours"),
    [
        ("vesko_core.abi3.so", True),
        ("vesko_core_arrays.abi3.so", True),
        ("vesko_core_arrays-stubs/__init__.pyi", True),
        ("vesko_core_arrays/__init__.py", False),
        ("_vesko_core.py", True),
        ("__pycache__/_vesko_core.cpython-312.pyc", True),
        ("vesko_core-stubs/sim.pyi", True),
        ("_vesko_core-stubs/__init__.pyi", True),
        ("vesko_core-0.1.0.dist-info/licenses/LICENSE", True),
        ("vesko/__init__.py", False),
        ("vesko/exceptions.py", False),
        ("__pycache__/other.cpython-312.pyc", False),
        ("vesko_core/__init__.py", False),
        ("../../../bin/vesko_core", False),
    ],
)
def test_file_names_the_wheel_may_use(path, ours):
    assert is_ours(PurePosixPath(path)) is ours


def test_installed_files_are_only_ours(distribution):
    files = [PurePosixPath(str(f)) for f in distribution.files]
    assert [str(f) for f in files if not is_ours(f)] == []
    names = {str(f) for f in files}
    assert any(fnmatch.fnmatch(name, "vesko_core.*.so") for name in names)
    assert any(fnmatch.fnmatch(name, "vesko_core_arrays.*.so") for name in names)
    assert {"vesko_core-stubs/__init__.pyi", "_vesko_core-stubs/__init__.pyi",
            "vesko_core_arrays-stubs/__init__.pyi"} <= names


def test_metadata_declares_the_licence(distribution):
    metadata = distribution.metadata
    assert metadata["License-Expression"] == "MIT"
    assert metadata.get_all("License-File") == ["LICENSE"]
    licence = distribution.read_text("licenses/LICENSE")
    assert licence.startswith("MIT License\n\nCopyright (c) 2026 The vesko_core developers\n")
    classifiers = metadata.get_all("Classifier")
    assert "Programming Language :: Python :: 3 :: Only" in classifiers
    assert [c for c in classifiers if c.startswith("License ::")] == []  # the expression replaces them
    assert metadata["Requires-Python"] == ">=3.10"
    assert distribution.version == importlib.metadata.version("vesko-core")


def test_numpy_is_needed_by_the_array_module_only(distribution):
    requires = distribution.requires or []
    assert [r for r in requires if "extra ==" not in r] == []  # vesko_core needs nothing
    assert [r for r in requires if 'extra == "arrays"' in r] == ['numpy; extra == "arrays"']


def test_module_has_no_version_attribute():
    # The version is the distribution's: importlib.metadata.version("vesko-core").
    assert not hasattr(vesko_core, "__version__")


# Runs the walkthrough as a script; with "without", the host package cannot be
# imported, as on a machine where only vesko-core is installed.
RUN_WALKTHROUGH = """
import runpy, sys
if sys.argv[2] == "without":
    sys.modules["vesko"] = None
else:
    import vesko.exceptions
runpy.run_path(sys.argv[1], run_name="__main__")
"""


def run_walkthrough(host):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-c", RUN_WALKTHROUGH, str(WALKTHROUGH), host],
                          capture_output=True, text=True, env=env, timeout=120, cwd=ROOT)


def test_walkthrough_runs_with_and_without_the_host_package():
    with_host, without_host = run_walkthrough("with"), run_walkthrough("without")
    assert with_host.returncode == 0, with_host.stderr
    assert without_host.returncode == 0, without_host.stderr
    assert with_host.stdout == without_host.stdout
    assert "== 5." in with_host.stdout  # every section ran


@pytest.mark.same_on_every_build
def test_declarations_agree_with_the_release_builds():
    tomllib = pytest.importorskip("tomllib")
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())
    # Each platform the release configuration builds is named by an OS classifier.
    classifiers = project["project"]["classifiers"]
    platform_classifier = {"linux": "Operating System :: POSIX :: Linux", "macos": "Operating System :: MacOS",
                           "windows": "Operating System :: Microsoft :: Windows"}
    for platform in project["tool"]["cibuildwheel"].keys() & platform_classifier.keys():
        assert platform_classifier[platform] in classifiers
    # Each CPython version from the floor on is declared, without a gap, and the
    # supported-interpreters page lists the same versions.
    floor = project["project"]["requires-python"].removeprefix(">=")
    declared = [c.rsplit(" :: ", 1)[1] for c in classifiers
                if re.fullmatch(r"Programming Language :: Python :: 3\.\d+", c)]
    minors = [int(version.split(".")[1]) for version in declared]
    assert declared[0] == floor and minors == list(range(minors[0], minors[-1] + 1))
    page = (ROOT / "docs" / "interpreters.rst").read_text()
    listed = {f"3.{minor}" for first, last in re.findall(r"^   \* - CPython 3\.(\d+)(?:, 3\.(\d+))?\b", page, re.M)
              for minor in range(int(first), int(last or first) + 1)}
    assert listed == set(declared)
    # The Zig release build installs the build backend that the build system requires,
    # and the same Zig as cibuildwheel's macOS builds.
    build_wheels = (ROOT / "tools" / "build_wheels.sh").read_text()
    (backend,) = [r for r in project["build-system"]["requires"] if r.startswith("scikit-build-core")]
    assert f'"{backend}"' in build_wheels
    (zig,) = re.findall(r"ziglang==[\d.]+", project["tool"]["cibuildwheel"]["macos"]["before-build"])
    assert re.findall(r"ziglang==[\d.]+", build_wheels) == [zig]


def zig_toolchain(*args, env=None):
    done = subprocess.run([sys.executable, str(ROOT / "tools" / "release" / "zig_toolchain.py"), *args],
                          capture_output=True, text=True, timeout=60, env={**os.environ, **(env or {})})
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.same_on_every_build
def test_every_text_names_the_macos_floors_pyproject_states():
    pytest.importorskip("tomllib")
    floors = {arch: zig_toolchain("floor", arch) for arch in ("arm64", "x86_64")}
    texts = [ROOT / "README.md", ROOT / "tools" / "build_wheels.sh", *(ROOT / "docs").glob("*.rst"),
             *(ROOT / ".ci").glob("*.sh"), *(ROOT / "tools" / "release").glob("*.py")]
    named = []
    for path in texts:
        text = path.read_text(encoding="utf-8")
        named += [(path.name, arch, f"{major}.{minor}")
                  for major, minor, arch in re.findall(r"macosx_(\d+)_(\d+)_(arm64|x86_64)", text)]
        named += [(path.name, arch, floor) for arch, floor in re.findall(r"\b(arm64|x86_64) from (\d+\.\d+)", text)]
    assert named, "no text names a macOS floor"
    assert [n for n in named if n[2] != floors[n[1]]] == []


@pytest.mark.same_on_every_build
@pytest.mark.parametrize("arch", ["arm64", "x86_64"])
def test_cibuildwheel_builds_macos_with_the_cross_builds_toolchain(arch, tmp_path):
    # The toolchain cibuildwheel's build writes, from the ARCHFLAGS and the
    # MACOSX_DEPLOYMENT_TARGET it sets, is the one tools/build_wheels.sh uses.
    pytest.importorskip("tomllib")
    zig_toolchain("write", f"macos-{arch}", str(tmp_path))
    wrappers = {path.name: path.read_text() for path in tmp_path.iterdir() if path.name.startswith("zig-")}
    floor = zig_toolchain("floor", arch)
    zig_toolchain("cibuildwheel", str(tmp_path), env={"ARCHFLAGS": f"-arch {arch}", "MACOSX_DEPLOYMENT_TARGET": floor})
    assert (tmp_path / "toolchain.cmake").read_text() == (tmp_path / f"toolchain-macos-{arch}.cmake").read_text()
    assert {name: (tmp_path / name).read_text() for name in wrappers} == wrappers
    target = {"arm64": "aarch64", "x86_64": "x86_64"}[arch]
    assert f" -target {target}-macos.{floor} " in wrappers[f"zig-c++-macos-{arch}"]
