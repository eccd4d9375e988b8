"""Times the exhaustive Ising kernels and the noisy-run simulation against a
pure-Python implementation of the same contract (the test references) and a
numpy-vectorised one, side by side in one run, and prints the ratios.

Run by hand from the repository root:
    PYTHONPATH=build:python python3 benchmarks/bench_qubo_ising.py

Targets: exact_ising_norm at 20 sites and 200 entries <= 30 ms on one core;
solve_exact at 20 variables and 200 interactions <= 50 ms; simulate_qubo_runs
with 1,000 runs of 200 variables and 2,000 terms <= 5 ms on both cores.
The pure-Python exhaustive loops would take minutes at 20 sites, so they are
timed at 12 and scaled by 2**8 (their cost is exactly proportional to 2**n).
Timings are the best of several runs; other work on the machine makes them noisy.
"""

import os
import random
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

import reference_ising  # noqa: E402
import reference_runs  # noqa: E402
import vesko_core  # noqa: E402
from vesko_core import sim  # noqa: E402


def best_of(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def spins_chunk(first, count, n):
    """float64 spins, row k holding spin k (+1 where bit k is set) of `count` configurations."""
    c = np.arange(first, first + count, dtype=np.int64)
    return np.where(((c[None, :] >> np.arange(n)[:, None]) & 1) == 1, 1.0, -1.0)


def numpy_ising_norm(dh, dj, n):
    # Vectorised over configurations; entries added one by one in list order.
    largest = 0.0
    chunk = 1 << 16
    for first in range(0, 1 << n, chunk):
        s = spins_chunk(first, min(chunk, (1 << n) - first), n)
        energy = np.zeros(s.shape[1])
        for k, h in dh:
            energy = energy + s[k] * h
        for (i, j), coupling in dj:
            energy = energy + (coupling * s[i]) * s[j]
        magnitude = np.abs(energy)
        largest = max(largest, float(np.max(magnitude)))
    return largest


def numpy_solve_exact(names, interactions):
    position = {name: k for k, name in enumerate(names)}
    resolved = [(position[i], position[j], w) for i, j, w in interactions if i in position and j in position]
    n = len(names)
    best, best_c = np.inf, 0
    chunk = 1 << 16
    for first in range(0, 1 << n, chunk):
        s = spins_chunk(first, min(chunk, (1 << n) - first), n)
        energy = np.zeros(s.shape[1])
        for i, j, w in resolved:
            energy = energy + (s[i] * w if i == j else s[j] * (s[i] * w))
        k = int(np.argmin(energy))  # the first minimum of the chunk
        if best > energy[k]:
            best, best_c = energy[k], first + k
    return [1 if (best_c >> k) & 1 else -1 for k in range(n)]


GAMMA, MIX1, MIX2 = np.uint64(0x9E3779B97F4A7C15), np.uint64(0xBF58476D1CE4E5B9), np.uint64(0x94D049BB133111EB)


def numpy_simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed):
    n = len(base_bits)
    state = np.uint64(seed) + np.arange(1, n_runs * n + 1, dtype=np.uint64) * GAMMA  # wraps modulo 2**64
    z = (state ^ (state >> np.uint64(30))) * MIX1
    z = (z ^ (z >> np.uint64(27))) * MIX2
    z = z ^ (z >> np.uint64(31))
    u = (z >> np.uint64(11)).astype(np.float64) * 2.0**-53
    base = np.asarray(base_bits, dtype=np.uint8)
    flips = (noise_level > u).reshape(n_runs, n)
    x = np.where(flips, (1 - base.astype(np.int64)) % 256, base).astype(np.uint8)
    xf = x.astype(np.float64)
    energy = np.full(n_runs, -0.0)
    for (i, j), w in qubo:
        energy = energy + xf[:, j] * (xf[:, i] * w)
    return x.tolist(), energy.tolist()


def report(name, native, others, target_ms):
    print(f"\n{name}")
    verdict = "meets" if native * 1e3 <= target_ms else "MISSES"
    print(f"  vesko_core          {native * 1e3:10.2f} ms   ({verdict} the {target_ms} ms target)")
    for label, seconds in others:
        print(f"  {label:<19} {seconds * 1e3:10.2f} ms   native is {seconds / native:8.1f}x faster")


PINNED_RUNS = """
import random, sys, time, vesko_core
rng = random.Random(3)
qubo = [((rng.randrange(200), rng.randrange(200)), rng.uniform(-1, 1)) for _ in range(2000)]
bits = [rng.randrange(2) for _ in range(200)]
times = []
for _ in range(30):
    start = time.perf_counter()
    vesko_core.simulate_qubo_runs(qubo, bits, 1000, 0.05, 42)
    times.append(time.perf_counter() - start)
print(min(times))
"""


def one_core_runs_time():
    done = subprocess.run([sys.executable, "-c", PINNED_RUNS], capture_output=True, text=True, check=True,
                          preexec_fn=lambda: os.sched_setaffinity(0, {min(os.sched_getaffinity(0))}))
    return float(done.stdout)


def main():
    rng = random.Random(1)
    print(f"logical processors available: {len(os.sched_getaffinity(0))}")

    # exact_ising_norm: 50 fields and 150 couplings over 20 sites.
    def ising_entries(n):
        dh = [(rng.randrange(n), rng.uniform(-1, 1)) for _ in range(50)]
        dj = [((rng.randrange(n), rng.randrange(n)), rng.uniform(-1, 1)) for _ in range(150)]
        return dh, dj

    dh, dj = ising_entries(20)
    native = best_of(lambda: vesko_core.exact_ising_norm(dh, dj, 20), 7)
    assert numpy_ising_norm(dh, dj, 20) == vesko_core.exact_ising_norm(dh, dj, 20)
    with_numpy = best_of(lambda: numpy_ising_norm(dh, dj, 20), 2)
    small_dh, small_dj = ising_entries(12)
    python = best_of(lambda: reference_ising.exact_ising_norm(small_dh, small_dj, 12), 1) * 2**8
    report("exact_ising_norm, 20 sites, 200 entries", native,
           [("numpy", with_numpy), ("pure Python (x2^8)", python)], 30)

    # solve_exact: 20 variables, 200 interactions (some of them fields).
    def graph_problem(n):
        names = [f"q{k}" for k in range(n)]
        return names, [(rng.choice(names), rng.choice(names), rng.uniform(-1, 1)) for _ in range(200)]

    names, interactions = graph_problem(20)
    graph = sim.LogicalGraph([sim.Variable(v, "spin") for v in names],
                             [sim.Interaction(i, j, w) for i, j, w in interactions])
    solver = sim.IsingSimulator()
    native = best_of(lambda: solver.solve_exact(graph), 7)
    assert numpy_solve_exact(names, interactions) == solver.solve_exact(graph)
    with_numpy = best_of(lambda: numpy_solve_exact(names, interactions), 2)
    small_names, small_interactions = graph_problem(12)
    python = best_of(lambda: reference_ising.solve_exact(small_names, small_interactions), 1) * 2**8
    report("IsingSimulator.solve_exact, 20 variables, 200 interactions", native,
           [("numpy", with_numpy), ("pure Python (x2^8)", python)], 50)

    # simulate_qubo_runs: 1,000 runs of 200 variables, 2,000 terms.
    rng = random.Random(3)
    qubo = [((rng.randrange(200), rng.randrange(200)), rng.uniform(-1, 1)) for _ in range(2000)]
    bits = [rng.randrange(2) for _ in range(200)]
    args = (qubo, bits, 1000, 0.05, 42)
    native = best_of(lambda: vesko_core.simulate_qubo_runs(*args), 30)
    expected = vesko_core.simulate_qubo_runs(*args)
    assert numpy_simulate_qubo_runs(*args) == expected
    with_numpy = best_of(lambda: numpy_simulate_qubo_runs(*args), 5)
    python = best_of(lambda: reference_runs.simulate_qubo_runs(*args), 1)
    report("simulate_qubo_runs, 1,000 runs x 200 variables, 2,000 terms (all cores)", native,
           [("vesko_core, 1 core", one_core_runs_time()), ("numpy", with_numpy), ("pure Python", python)], 5)


if __name__ == "__main__":
    main()
