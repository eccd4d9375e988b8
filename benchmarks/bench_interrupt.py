"""Ctrl-C: how soon a long call stops, and what the interrupt polls cost.

Latency: each long call runs in a child process; once the child says it is
about to call, the parent waits half a second, sends SIGINT and notes the time;
the child notes when KeyboardInterrupt reaches it (both on the system-wide
monotonic clock). Target: 100 ms or less for every call.

Overhead: the polls cannot be switched off at run time, so the same calls are
timed with this build and with a build of the tree without them (pass its build
directory as --baseline), each in its own child process, alternating, best of
several runs each; the ratio is this build over the baseline. Times are the
process's CPU time, which other work on a shared machine disturbs far less
than wall time (the pool's workers included). Target: at most 1.01. A baseline build, e.g. from the commit before the polls:
    git archive <commit> | tar -x -C /tmp/base && cmake -S /tmp/base -B /tmp/base/build -G Ninja \\
        && cmake --build /tmp/base/build

Run: PYTHONPATH=build:python python3 benchmarks/bench_interrupt.py [--baseline DIR] [--repeats N]
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

sys.path.insert(0, str(ROOT / "tools"))
from surface.long_calls import LONG_CALLS as TESTED_CALLS  # noqa: E402

LONG_CALLS = {
    **TESTED_CALLS,
    # A million result rows built after a short kernel: the stop comes while the result is made.
    "simulate_qubo_runs (2M runs, result)": (
        "terms = [((k % 20, (k * 3) % 20), 0.5) for k in range(20)]",
        "v.simulate_qubo_runs(terms, [0] * 20, 2_000_000, 0.1, 1)",
    ),
}

# The handler notes when the call let it run; the except clause notes when the
# call had unwound (its partial work freed).
LATENCY_CHILD = """
import signal, time
import vesko_core as v
import vesko_core_arrays as a
handled = []
def on_sigint(signum, frame):
    handled.append(time.monotonic())
    raise KeyboardInterrupt
signal.signal(signal.SIGINT, on_sigint)
{setup}
print("ready", flush=True)
try:
    {call}
    print("completed", flush=True)
except KeyboardInterrupt:
    print(handled[0], time.monotonic(), flush=True)
"""


def child_env(build):
    return {**os.environ, "PYTHONPATH": os.pathsep.join([str(build), str(ROOT / "python")])}


def latency(setup, call, build):
    child = subprocess.Popen([sys.executable, "-c", LATENCY_CHILD.format(setup=setup, call=call)],
                             stdout=subprocess.PIPE, text=True, env=child_env(build))
    assert child.stdout.readline() == "ready\n"
    time.sleep(0.5)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=600)
    if out.strip() == "completed":
        return float("inf"), float("inf")
    handled, stopped = map(float, out.split())
    return handled - sent, stopped - sent


# Calls of the existing benchmarks' kind, each well above timer resolution.
OVERHEAD_CHILD = r"""
import json, random, sys, time
import vesko_core as v
rng = random.Random(5)
qubo = [((rng.randrange(20), rng.randrange(20)), rng.uniform(-1, 1)) for _ in range(200)]
names = [f"v{k}" for k in range(18)]
graph = v.sim.LogicalGraph([v.sim.Variable(n, "spin") for n in names],
                           [v.sim.Interaction(rng.choice(names), rng.choice(names), rng.uniform(-1, 1)) for _ in range(100)])
layers = [g for _ in range(3) for g in [("h", [q], []) for q in range(20)] + [("rz", [q], [0.3]) for q in range(20)]
          + [("cx", [q, q + 1], []) for q in range(19)]]
small_circuit = [("h", [k % 4], []) for k in range(20000)] + [("cx", [0, 3], [])] * 20000
runs_terms = [((rng.randrange(20), rng.randrange(20)), rng.uniform(-1, 1)) for _ in range(200)]
edges = [(i, j, rng.random()) for i in range(800) for j in range(i + 1, 800) if rng.random() < 0.02]
dist = [[rng.random() for _ in range(60)] for _ in range(60)]
patch = v.ecc.build_surface_code(5)
n5 = len(patch.data_qubits)
records = [v.cutting.SubcircuitSampleCounts(s, label, {"00": 3, "01": 1, "11": 2}, 6)
           for s in range(20000) for label in ("A", "B")]
coefficients = [v.cutting.SampleCoefficient(s, 0.5) for s in range(20000)]
calls = {
    "qubo_energy_spectrum 20x200": lambda: v.qubo_energy_spectrum(qubo, 20),
    "exact_ising_norm 20x200": lambda: v.exact_ising_norm([(k, 0.5) for k in range(20)], qubo, 20),
    "solve_exact 18x100": lambda: v.sim.IsingSimulator().solve_exact(graph),
    "run_statevector 20q layers": lambda: v.run_statevector(layers, 20),
    "run_statevector 4q 40k gates": lambda: v.run_statevector(small_circuit, 4),
    "simulate_qubo_runs 200k": lambda: v.simulate_qubo_runs(runs_terms, [0] * 20, 200_000, 0.1, 3),
    "build_ecc_lookup_table d5": lambda: v.build_ecc_lookup_table(n5, patch.z_stabilizers),
    "logical_failure_probability d5": lambda: v.logical_failure_probability(n5, patch.z_stabilizers,
                                                                           patch.logical_z, 0.01),
    "stoer_wagner_bisect 800": lambda: v.stoer_wagner_bisect(edges, 800),
    "vrp_qubo_terms 60": lambda: v.vrp_qubo_terms(dist, 1.0, 2.0),
    "reconstruct_expectation 20k": lambda: v.cutting.reconstruct_expectation(records, coefficients, ["A", "B"]),
}
best = {}
for name, call in calls.items():
    times = []
    for _ in range(int(sys.argv[1])):
        start = time.process_time()
        result = call()
        times.append(time.process_time() - start)
        del result
    best[name] = min(times)
print(json.dumps(best))
"""


def overhead_times(build, repeats):
    done = subprocess.run([sys.executable, "-c", OVERHEAD_CHILD, str(repeats)], capture_output=True, text=True,
                          env=child_env(build), check=True)
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline", help="build directory of the tree without interrupt polls")
    parser.add_argument("--repeats", type=int, default=3, help="latency runs per call")
    parser.add_argument("--rounds", type=int, default=4, help="alternating overhead rounds per build")
    parser.add_argument("--skip-latency", action="store_true")
    args = parser.parse_args()
    build = ROOT / "build"

    if not args.skip_latency:
        print("From SIGINT to the handler running, and to KeyboardInterrupt reaching the caller after the call")
        print("has unwound (target <= 100 ms), median and max of", args.repeats, "runs:")
        for name, (setup, call) in LONG_CALLS.items():
            runs = [latency(setup, call, build) for _ in range(args.repeats)]
            handler = [r[0] * 1e3 for r in runs]
            caller = [r[1] * 1e3 for r in runs]
            print(f"  {name:38s} handler {statistics.median(handler):7.1f} / {max(handler):7.1f} ms"
                  f"   caller {statistics.median(caller):7.1f} / {max(caller):7.1f} ms")

    if args.baseline:
        print("Overhead, this build / baseline in CPU time (target <= 1.01), best of every run:")
        best = {"this": {}, "base": {}}
        builds = [("base", Path(args.baseline)), ("this", build)]
        for round_ in range(args.rounds):
            for label, directory in builds if round_ % 2 == 0 else builds[::-1]:
                for name, seconds in overhead_times(directory, 5).items():
                    best[label][name] = min(seconds, best[label].get(name, float("inf")))
        ratios = []
        for name in best["this"]:
            ratio = best["this"][name] / best["base"][name]
            ratios.append(ratio)
            print(f"  {name:34s} {best['base'][name] * 1e3:9.2f} ms -> {best['this'][name] * 1e3:9.2f} ms"
                  f"   ratio {ratio:.3f}")
        print(f"  geometric mean ratio {statistics.geometric_mean(ratios):.3f}")


if __name__ == "__main__":
    main()
