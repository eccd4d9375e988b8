"""Pure-Python references of the noisy-run simulation and the criticality
ranking, written from the contract: the same stream, draw order and sums."""

import math

from reference_ising import ReferenceInternalError, index_fault

MASK64 = (1 << 64) - 1


def splitmix64(seed):
    """The raw 64-bit outputs of the stream whose state starts at `seed`."""
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK64
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        yield z ^ (z >> 31)


def uniforms(seed):
    for z in splitmix64(seed):
        yield (z >> 11) * 2.0**-53


def qubo_energy(terms, x):
    n = len(x)
    energy = -0.0
    for (i, j), w in terms:
        if i >= n:
            raise index_fault(n, i)
        if j >= n:
            raise index_fault(n, j)
        energy = energy + float(x[j]) * (float(x[i]) * w)
    return energy


def simulate_qubo_runs(terms, base_bits, n_runs, noise_level, seed):
    draws = uniforms(seed)
    assignments = []
    for _ in range(n_runs):
        run = []
        for b in base_bits:
            u = next(draws)
            run.append((1 - b) % 256 if noise_level > u else b)
        assignments.append(run)
    return assignments, [qubo_energy(terms, x) for x in assignments]


def qubo_criticality(terms, n_vars):
    sums = [0.0] * n_vars
    for (i, j), w in terms:
        if i >= n_vars or j >= n_vars:
            continue
        a = abs(w)
        sums[i] += a
        if i != j:
            sums[j] += a
    if n_vars >= 2 and any(math.isnan(s) for s in sums):
        raise ReferenceInternalError("a NaN criticality cannot be ordered")
    # Python's sort is stable, also with reverse=True.
    return sorted(enumerate(sums), key=lambda pair: pair[1], reverse=True)
