"""The judge of the Wine gate (tools/release/compare_kernel_runs.py): two runs of
the native kernel driver agree only if every kernel free of transcendental libm
functions agrees to the bit, and the others agree within the tolerance."""

import struct
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
COMPARE = ROOT / "tools" / "release" / "compare_kernel_runs.py"


def line(kernel, item, value):
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    return f"{kernel} {item}: {bits:016x} {value!r}"


def next_double(value):
    return struct.unpack("<d", struct.pack("<Q", struct.unpack("<Q", struct.pack("<d", value))[0] + 1))[0]


PHASES = "PhotonicCompiler.build_arrazola_bromley_encoding/phases"
REFERENCE = [
    "# thread-pool participants: 8",
    line("qubo_energy_spectrum", "best energy", -9.820451191492724),
    line("logical_failure_probability", "d=3 p=0.01", 0.001730989234385637),
    line("run_statevector/rotations", "part 0", 0.3),
    line(PHASES, "0", 0.7853981633974483),
]


def run(tmp_path, other_lines):
    reference, other = tmp_path / "linux.out", tmp_path / "windows.out"
    reference.write_text("\n".join(REFERENCE) + "\n")
    # Windows writes CRLF line ends; the comment lines describe the machine.
    other.write_bytes(("\r\n".join(other_lines) + "\r\n").encode())
    return subprocess.run([sys.executable, str(COMPARE), str(reference), str(other)], capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("changed, value, passes", [
    (None, None, True),  # identical, but for the comment line and the line ends
    ("logical_failure_probability", next_double(0.001730989234385637), True),  # one ulp of pow
    ("run_statevector/rotations", next_double(0.3), True),  # one ulp of sin or cos
    ("run_statevector/rotations", 0.3 + 1e-9, False),  # beyond the tolerance
    (PHASES, next_double(0.7853981633974483), True),  # one ulp of atan
    ("qubo_energy_spectrum", next_double(-9.820451191492724), False),  # no libm here: bit for bit
])
def test_each_kernel_is_compared_as_its_libm_use_allows(tmp_path, changed, value, passes):
    other = ["# thread-pool participants: 2"]
    for text in REFERENCE[1:]:
        kernel, item = text.split(": ")[0].split(" ", 1)
        other.append(line(kernel, item, value) if kernel == changed else text)
    result = run(tmp_path, other)
    assert (result.returncode == 0) == passes, result.stdout + result.stderr
    assert "bit for bit" in result.stdout


def test_runs_that_print_different_items_do_not_compare(tmp_path):
    result = run(tmp_path, REFERENCE[:-1])
    assert result.returncode != 0
    assert "differ in structure" in result.stderr
