"""Times vrp_qubo_terms at n = 50 (247,500 keys) against a pure-Python dict build of
the same contract, and splits the native time into the accumulation (a small C++
driver timing the kernel alone, compiled here when a compiler is present) and the
Python object creation. Also times the floor of that creation: making the same
tuples, floats and dict from C-level iteration in Python (dict(zip(...))).

Run: PYTHONPATH=build:python python3 benchmarks/bench_frontends.py
Target: at most 70 ms at n = 50.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

import vesko_core

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
from _timing import best_of, ms  # noqa: E402
from reference_frontends import vrp_qubo_terms as reference_terms  # noqa: E402


def native_accumulation(n):
    """Best time of the kernel alone, or None without a C++ compiler."""
    compiler = shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        return None
    with tempfile.TemporaryDirectory() as directory:
        program = os.path.join(directory, "bench_tour_qubo")
        # The module's own flags (CMakeLists.txt).
        subprocess.run(
            [compiler, "-std=c++20", "-O2", "-ffp-contract=off", "-fno-math-errno", "-I", os.path.join(ROOT, "src"),
             os.path.join(HERE, "native", "bench_tour_qubo.cpp"), os.path.join(ROOT, "src", "frontends.cpp"),
             os.path.join(ROOT, "src", "interrupt.cpp"), "-o", program],
            check=True,
        )
        seconds, _ = subprocess.run([program, str(n)], check=True, capture_output=True, text=True).stdout.split()
        return float(seconds)


def main():
    n = 50
    rng = random.Random(1)
    dist = [[rng.uniform(0.0, 100.0) for _ in range(n)] for _ in range(n)]
    result = vesko_core.vrp_qubo_terms(dist, 10.0, 1.0)
    native = best_of(lambda: vesko_core.vrp_qubo_terms(dist, 10.0, 1.0), 15)
    python = best_of(lambda: reference_terms(dist, 10.0, 1.0), 3)
    print(f"vrp_qubo_terms, n = {n}, {len(result)} keys")
    print(f"  native whole call {ms(native)}")
    print(f"  pure-Python reference {ms(python)}   speed-up {python / native:6.1f}x")

    accumulation = native_accumulation(n)
    if accumulation is not None:
        print(f"  native accumulation alone (C++ driver) {ms(accumulation)}")
        print(f"  Python object creation (whole call minus accumulation) {ms(native - accumulation)}")
    else:
        print("  no C++ compiler: accumulation not timed separately")

    keys = list(result)
    weights = [float(w) for w in result.values()]
    floor = best_of(lambda: dict(zip([(a, b) for a, b in keys], [w + 0.0 for w in weights])), 7)
    print(f"  floor: building {len(keys)} new tuples, floats and the dict in Python {ms(floor)}")


if __name__ == "__main__":
    main()
