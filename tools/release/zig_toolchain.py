"""The Zig toolchain of the macOS and Windows release wheels, written in one place for
the cross builds here (tools/build_wheels.sh) and for cibuildwheel's macOS builds on
real runners, and the minimum macOS of each architecture, read from the one place that
states it: the MACOSX_DEPLOYMENT_TARGET of pyproject.toml's cibuildwheel overrides.

    zig_toolchain.py floor ARCH             the minimum macOS of arm64 or x86_64 (11.0)
    zig_toolchain.py platform PLATFORM      the wheel's platform (macosx-11.0-arm64, win-amd64)
    zig_toolchain.py write PLATFORM DIR     DIR/toolchain-PLATFORM.cmake and its wrappers
    zig_toolchain.py cibuildwheel DIR       DIR/toolchain.cmake for the macOS build that
                                            cibuildwheel is making (its ARCHFLAGS and
                                            MACOSX_DEPLOYMENT_TARGET name it)

PLATFORM is one of macos-arm64, macos-x86_64, windows-amd64, windows-arm64. The
compiler wrappers run Zig from the interpreter that runs this script, which needs the
ziglang package; the toolchain file names them, with Zig's archiver.
"""

import os
import re
import stat
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
MACOS_ARCHS = ("arm64", "x86_64")
ZIG_ARCH = {"arm64": "aarch64", "x86_64": "x86_64", "amd64": "x86_64"}
# Flags of every Zig build. No debug information (which Zig adds by default and no
# wheel ships): a third less compile time. An optimisation level of its own, because
# CMake's compiler checks link a test program with the wrapper's flags alone, and
# unoptimised Zig would build its runtime libraries once more, in debug mode with the
# UB sanitizer's runtime, for that check alone; each build command's own -O comes
# later and wins. The architecture's baseline CPU, never the build machine's: the
# AVX2 and AVX-512 kernels are chosen at run time (src/runtime/simd.hpp).
ZIG_FLAGS = ["-mcpu=baseline", "-g0", "-O2"]


def macos_floor(arch):
    """The minimum macOS of `arch`, as pyproject.toml's cibuildwheel override for
    `*-macosx_<arch>` sets MACOSX_DEPLOYMENT_TARGET."""
    try:
        import tomllib
    except ImportError:  # CPython 3.10
        import tomli as tomllib
    project = tomllib.loads((ROOT / "pyproject.toml").read_text(encoding="utf-8"))
    floors = [override["environment"]["MACOSX_DEPLOYMENT_TARGET"]
              for override in project["tool"]["cibuildwheel"].get("overrides", [])
              if override.get("select") == f"*-macosx_{arch}"]
    if len(floors) != 1:
        sys.exit(f"pyproject.toml sets MACOSX_DEPLOYMENT_TARGET for *-macosx_{arch} {len(floors)} times, not once")
    return floors[0]


def split(platform):
    system, _, arch = platform.partition("-")
    if system not in ("macos", "windows") or (system == "macos" and arch not in MACOS_ARCHS) or (
            system == "windows" and arch not in ("amd64", "arm64")):
        sys.exit(f"unknown platform: {platform}")
    return system, arch


def host_platform(platform, floor=None):
    """The platform the wheel is tagged for, as _PYTHON_HOST_PLATFORM names it."""
    system, arch = split(platform)
    if system == "windows":
        return f"win-{arch}"
    return f"macosx-{floor or macos_floor(arch)}-{arch}"


def write_executable(path, text):
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def write_toolchain(platform, directory, toolchain, floor=None):
    """Writes the compiler wrappers of `platform` into `directory` and the CMake
    toolchain file `toolchain` that names them; returns the compiler flags."""
    system, arch = split(platform)
    directory.mkdir(parents=True, exist_ok=True)
    if system == "macos":
        target = f"{ZIG_ARCH[arch]}-macos.{floor or macos_floor(arch)}"
    else:
        target = f"{ZIG_ARCH[arch]}-windows-gnu"
    flags = ["-target", target, *ZIG_FLAGS]
    # CPython's PC/pyconfig.h derives MS_WIN64 from _WIN64 only for MSVC.
    if system == "windows":
        flags.append("-DMS_WIN64")
    zig = f'"{sys.executable}" -m ziglang'
    for tool in ("cc", "c++"):
        write_executable(directory / f"zig-{tool}-{platform}", f'#!/bin/sh\nexec {zig} {tool} {" ".join(flags)} "$@"\n')
    for tool in ("ar", "ranlib"):
        write_executable(directory / f"zig-{tool}", f'#!/bin/sh\nexec {zig} {tool} "$@"\n')
    rules = directory / f"rules-{platform}.cmake"
    lines = [
        f"set(CMAKE_SYSTEM_NAME {'Darwin' if system == 'macos' else 'Windows'})",
        f"set(CMAKE_SYSTEM_PROCESSOR {arch if system == 'macos' else arch.upper()})",
        f'set(CMAKE_C_COMPILER "{directory / f"zig-cc-{platform}"}")',
        f'set(CMAKE_CXX_COMPILER "{directory / f"zig-c++-{platform}"}")',
        f'set(CMAKE_AR "{directory / "zig-ar"}" CACHE FILEPATH "")',
        f'set(CMAKE_RANLIB "{directory / "zig-ranlib"}" CACHE FILEPATH "")',
        "# The target triple carries the macOS version and the architecture; there is no",
        "# SDK to look for. Forced, so that neither MACOSX_DEPLOYMENT_TARGET nor the",
        "# ARCHFLAGS that scikit-build-core turns into CMAKE_OSX_ARCHITECTURES on a Mac",
        "# add flags of their own.",
        'set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)',
        'set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)',
        'set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)',
        "# Zig's Mach-O linker makes no bundles (-bundle) and has no export list.",
        f'set(CMAKE_USER_MAKE_RULES_OVERRIDE "{rules}")',
        'set(VESKO_EXPORT_LIST OFF CACHE BOOL "")',
    ]
    if system == "macos":
        rules.write_text('set(CMAKE_SHARED_MODULE_CREATE_CXX_FLAGS "-shared")\n')
        # CMake asks for install_name_tool once the platform is known to be Darwin; a
        # module has no install name and no rpath to change, so it is never run, and
        # the stand-in fails loudly if it ever is.
        stand_in = directory / "no-install-name-tool"
        write_executable(stand_in, '#!/bin/sh\necho "install_name_tool $*: not used by a Zig build" >&2\nexit 1\n')
        lines += [f'set(CMAKE_INSTALL_NAME_TOOL "{stand_in}" CACHE FILEPATH "")',
                  'set(Python_SOSABI "abi3" CACHE STRING "")']
    else:
        rules.write_text("")
    toolchain.write_text("\n".join(lines) + "\n")
    return flags


def cibuildwheel_platform():
    """The macOS platform and floor of the build cibuildwheel is making."""
    archs = re.findall(r"-arch\s+(\S+)", os.environ.get("ARCHFLAGS", ""))
    floor = os.environ.get("MACOSX_DEPLOYMENT_TARGET")
    if len(archs) != 1 or archs[0] not in MACOS_ARCHS or not floor:
        sys.exit(f"not a single-architecture macOS build of cibuildwheel: ARCHFLAGS={os.environ.get('ARCHFLAGS')!r}, "
                 f"MACOSX_DEPLOYMENT_TARGET={floor!r}")
    return f"macos-{archs[0]}", floor


def main(argv):
    match argv:
        case ["floor", arch] if arch in MACOS_ARCHS:
            print(macos_floor(arch))
        case ["platform", platform]:
            print(host_platform(platform))
        case ["write", platform, directory]:
            directory = Path(directory).resolve()
            flags = write_toolchain(platform, directory, directory / f"toolchain-{platform}.cmake")
            print(" ".join(flags))
        case ["cibuildwheel", directory]:
            platform, floor = cibuildwheel_platform()
            directory = Path(directory).resolve()
            flags = write_toolchain(platform, directory, directory / "toolchain.cmake", floor)
            print(f"{platform}: zig c++ {' '.join(flags)}")
        case _:
            sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
