"""Compares two runs of tests/native/kernels_driver.cpp, kernel by kernel: the
Linux build's output (the reference) with another platform's (Windows, under
Wine). Prints a table and fails on any difference the comparison does not allow.
Each line of the output starts with the module entry whose kernel made it.

- Kernels whose results involve no transcendental libm function must agree bit
  for bit: every line equal.
- Kernels whose results go through sin, cos, pow or atan (the failure rate
  through pow, the rotation gates' matrices through sin and cos, the photonic
  phases through atan) depend on the platform's libm, which the module uses as
  the interpreter does; there each value must agree to within a relative 1e-12,
  and the table counts how many agree bit for bit.

The driver runs the kernel of every function and method of both modules except
those in NOT_RUN, each with the reason; tests/test_tool_tables.py names an
entry in neither.

    python tools/release/compare_kernel_runs.py REFERENCE OTHER [NAME]
"""

import struct
import sys

TRANSCENDENTAL = {"logical_failure_probability": "pow", "run_statevector/rotations": "sin, cos",
                  "PhotonicCompiler.build_arrazola_bromley_encoding/phases": "atan"}
TOLERANCE = 1e-12

SAME_KERNEL = "the kernel of vesko_core's {}, which the driver runs, writing into the array's storage"
NOT_RUN = {f"vesko_core_arrays.{name}": SAME_KERNEL.format(name) for name in [
    "qubo_energy_spectrum", "run_statevector", "simulate_qubo_runs", "vrp_qubo_terms", "build_ecc_lookup_table"]}


def parse(path):
    lines = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#"):
                key, _, value = line.partition(": ")
                lines.append((key.split(" ", 1)[0], key, value))
    return lines


def as_double(value):
    return struct.unpack("<d", struct.pack("<Q", int(value.split(" ", 1)[0], 16)))[0]


def main(reference_path, other_path, name="other"):
    reference, other = parse(reference_path), parse(other_path)
    if [key for _, key, _ in reference] != [key for _, key, _ in other]:
        sys.exit(f"the two runs print different items: {reference_path} and {other_path} differ in structure")
    kernels = {}
    failures = []
    for (kernel, key, expected), (_, _, actual) in zip(reference, other):
        row = kernels.setdefault(kernel, {"values": 0, "identical": 0, "worst": 0.0})
        row["values"] += 1
        if expected == actual:
            row["identical"] += 1
            continue
        if kernel not in TRANSCENDENTAL:
            failures.append(f"{key}: {expected} (Linux) != {actual} ({name})")
            continue
        a, b = as_double(expected), as_double(actual)
        difference = abs(a - b) / max(1.0, abs(a), abs(b)) if a == a and b == b else float("inf")
        row["worst"] = max(row["worst"], difference)
        if difference > TOLERANCE:
            failures.append(f"{key}: {expected} (Linux) vs {actual} ({name}), relative difference {difference:.3g}")
    width = max(len(kernel) for kernel in kernels)
    print(f"{'kernel':{width}} {'values':>7} {'bit-equal':>9}  comparison")
    for kernel, row in kernels.items():
        if kernel in TRANSCENDENTAL:
            how = (f"within {TOLERANCE:g} ({TRANSCENDENTAL[kernel]} from each platform's libm); "
                   f"largest relative difference {row['worst']:.3g}")
        else:
            how = "bit for bit"
        print(f"{kernel:{width}} {row['values']:7} {row['identical']:9}  {how}")
    if failures:
        print(f"{len(failures)} difference(s):", *failures[:20], sep="\n  ")
        sys.exit(1)


if __name__ == "__main__":
    main(*sys.argv[1:])
