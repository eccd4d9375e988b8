"""Instructions per call of the main kernels, one build against another, counted by
valgrind's callgrind: unlike wall time, the count repeats exactly on a busy machine,
so a cost of a fraction of a percent (signal polls, the thread-storage preparation,
the collector pause) is visible.

    PYTHONPATH=build:python python3 benchmarks/instruction_counts.py --baseline OLD_BUILD_DIR

Each workload runs in its own interpreter under callgrind; the count of an
interpreter that builds the same inputs and makes no call is subtracted, so the
figure is the call alone (argument conversion, kernel and result).
"""

import argparse
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

WORKLOADS = """
import sys, random
import vesko_core as v
which = sys.argv[1]
rng = random.Random(5)
n = 18
q = [((rng.randrange(n), rng.randrange(n)), rng.uniform(-1, 1)) for _ in range(150)]
dh = [(i, rng.uniform(-1, 1)) for i in range(n)]
dj = [((i, j), rng.uniform(-1, 1)) for i in range(n) for j in range(i + 1, n) if rng.random() < 0.3]
gates = ([("h", [k % n], []) for k in range(n)] + [("rx", [k % n], [0.1 * k]) for k in range(30)]
         + [("cx", [k % n, (k + 1) % n], []) for k in range(30)])
edges = [(i, j, rng.uniform(0.1, 1)) for i in range(400) for j in range(i + 1, 400) if rng.random() < 0.02]
patch = v.ecc.build_surface_code(5)
dist = [[abs(i - j) + 1.0 for j in range(40)] for i in range(40)]
calls = {
    "qubo_energy_spectrum, 18 variables": lambda: v.qubo_energy_spectrum(q, n),
    "exact_ising_norm, 18 sites": lambda: v.exact_ising_norm(dh, dj, n),
    "run_statevector, 18 qubits, 78 gates": lambda: v.run_statevector(gates, n),
    "stoer_wagner_bisect, 400 nodes": lambda: v.stoer_wagner_bisect(edges, 400),
    "logical_failure_probability, d = 5": lambda: v.logical_failure_probability(
        25, patch.z_stabilizers, patch.logical_z, 0.01),
    "vrp_qubo_terms, 40 nodes": lambda: v.vrp_qubo_terms(dist, 10.0, 10.0),
    "simulate_qubo_runs, 20,000 runs": lambda: v.simulate_qubo_runs(q, [0, 1] * 9, 20000, 0.2, 3),
}
if which == "names":
    print("\\n".join(calls))
elif which != "none":
    calls[which]()
"""


def count(build, which):
    env = {**os.environ, "PYTHONPATH": os.pathsep.join([str(build), str(ROOT / "python"),
                                                        str(ROOT / "tests" / "host_standin")])}
    # The real interpreter, not a launcher script, so that callgrind counts it.
    python = os.path.realpath(sys.executable)
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", python, "-c",
                           WORKLOADS, which], env=env, capture_output=True, text=True, check=True)
    for line in done.stderr.splitlines():
        if "Collected" in line:
            return int(line.split()[-1])
    raise RuntimeError(done.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--baseline", required=True, help="build directory of the baseline module")
    parser.add_argument("--build", default=str(ROOT / "build"), help="build directory to compare (default: build)")
    args = parser.parse_args()
    env = {**os.environ, "PYTHONPATH": args.build}
    names = subprocess.run([sys.executable, "-c", WORKLOADS, "names"], env=env, capture_output=True, text=True,
                           check=True).stdout.splitlines()
    idle = {b: count(b, "none") for b in (args.baseline, args.build)}
    print(f"{'call':40s} {'baseline':>14s} {'this build':>14s} {'ratio':>8s}")
    for name in names:
        base = count(args.baseline, name) - idle[args.baseline]
        this = count(args.build, name) - idle[args.build]
        print(f"{name:40s} {base:14,d} {this:14,d} {this / base:8.4f}")
    print(f"{'import and setup, no call':40s} {idle[args.baseline]:14,d} {idle[args.build]:14,d} "
          f"{idle[args.build] / idle[args.baseline]:8.4f}")


if __name__ == "__main__":
    main()
