"""A source build on a free-threaded CPython (3.13t, 3.14t), which loads no stable-ABI
extension, stops at CMake's configure step with one message saying what to use
instead, before any compiler is looked for. The check reads the interpreter's
Py_GIL_DISABLED; the cache variable VESKO_PYTHON_GIL_DISABLED stands in for it, so
the free-threaded case runs here on a standard interpreter."""

import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
CMAKE = shutil.which("cmake")
NINJA = shutil.which("ninja")

pytestmark = [pytest.mark.skipif(CMAKE is None, reason="cmake is not installed"), pytest.mark.same_on_every_build]

COMPILER_LOOKUP = "The CXX compiler identification is"


def configure(build_dir, *defines):
    generator = ["-G", "Ninja"] if NINJA else []
    result = subprocess.run(
        [CMAKE, "-S", str(ROOT), "-B", str(build_dir), *generator, f"-DPython_EXECUTABLE={sys.executable}",
         *defines],
        capture_output=True, text=True, timeout=300,
    )
    return result.returncode, result.stdout + result.stderr


def test_a_free_threaded_interpreter_stops_the_configure_step_with_one_message(tmp_path):
    status, output = configure(tmp_path, "-DVESKO_PYTHON_GIL_DISABLED=1")
    assert status != 0
    assert output.count("CMake Error") == 1, output
    message = " ".join(output.split())  # CMake wraps the message's lines
    minor = f"python{sys.version_info.major}.{sys.version_info.minor}"
    assert "is a free-threaded build of CPython" in message
    assert "loads no stable-ABI extension" in message
    assert f"Use the standard build of the same CPython instead ({minor}, not {minor}t)" in message
    assert COMPILER_LOOKUP not in output


@pytest.mark.parametrize("define", [["-DVESKO_PYTHON_GIL_DISABLED=0"], []], ids=["forced-off", "this-interpreter"])
def test_a_standard_interpreter_passes_the_check(tmp_path, define):
    # Without the variable the check asks this interpreter, a standard build. Whatever
    # the rest of the configure step finds (a compiler, the headers), it gets past the
    # check to the compiler lookup.
    assert not sysconfig.get_config_var("Py_GIL_DISABLED")
    _, output = configure(tmp_path, *define)
    assert "free-threaded" not in output
    assert COMPILER_LOOKUP in output
