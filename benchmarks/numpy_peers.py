"""numpy versions of the kernels' contracts (same operations, same order), the
peer every kernel is measured against in run.py; each vectorises across
assignments, configurations, patterns or amplitudes."""

import math

import numpy as np


def qubo_energies_vectorised(terms, n_vars):
    """Every assignment's energy at once, the same operations in the same order
    as the kernel: E = E + (x_j * (x_i * w)) term by term. Also the tests'
    reference for whole spectra (tests/test_qubo_energies.py)."""
    counters = np.arange(1 << n_vars, dtype=np.uint64)
    energies = np.zeros(1 << n_vars)
    for (i, j), w in terms:
        xi = ((counters >> np.uint64(i)) & np.uint64(1)).astype(np.float64)
        xj = ((counters >> np.uint64(j)) & np.uint64(1)).astype(np.float64)
        energies = energies + xj * (xi * w)
    return energies


def numpy_spectrum(terms, n_vars):
    """Brute force over all assignments at once; each energy summed in term order."""
    energies = qubo_energies_vectorised(terms, n_vars)
    best = int(np.argmin(energies))
    keys = np.unique(np.round(energies * 1e9).astype(np.int64))
    return [(best >> k) & 1 for k in range(n_vars)], float(energies[best]), (keys / 1e9).tolist()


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


CHUNK_BITS = 20


def partial_table(columns):
    """XOR of columns[i] over the set bits i of every index 0 .. 2**len(columns) - 1."""
    table = np.zeros(1 << len(columns), dtype=np.uint64)
    for i, column in enumerate(columns):
        table[1 << i : 2 << i] = table[: 1 << i] ^ np.uint64(column)
    return table


def popcounts(bits):
    table = np.zeros(1 << bits, dtype=np.uint64)
    for i in range(bits):
        table[1 << i : 2 << i] = table[: 1 << i] + np.uint64(1)
    return table


def numpy_failure(n, z_stabilizers, logical_z, p):
    masks = [sum(1 << q for q in set(s)) for s in z_stabilizers]
    columns = [sum(((mask >> j) & 1) << k for k, mask in enumerate(masks)) for j in range(n)]
    low_bits = (n + 1) // 2
    low_mask = np.uint64((1 << low_bits) - 1)
    shift = np.uint64(low_bits)
    weight_low, weight_high = popcounts(low_bits), popcounts(n - low_bits)

    # Table: for each syndrome the smallest (weight, counter) key; counter bit i is qubit n - 1 - i.
    reversed_columns = columns[::-1]
    syn_low, syn_high = partial_table(reversed_columns[:low_bits]), partial_table(reversed_columns[low_bits:])
    best_key = np.full(1 << len(masks), np.iinfo(np.uint64).max, dtype=np.uint64)
    for start in range(0, 1 << n, 1 << CHUNK_BITS):
        counter = np.arange(start, min(start + (1 << CHUNK_BITS), 1 << n), dtype=np.uint64)
        low, high = counter & low_mask, counter >> shift
        syndrome = syn_low[low] ^ syn_high[high]
        key = ((weight_low[low] + weight_high[high]) << np.uint64(32)) | counter
        np.minimum.at(best_key, syndrome, key)
    present = best_key != np.iinfo(np.uint64).max
    counter_of = (best_key & np.uint64(0xFFFFFFFF)).astype(np.int64)
    correction = np.zeros_like(counter_of)
    for j in range(n):
        correction |= ((counter_of >> (n - 1 - j)) & 1) << j
    logical = sum(1 << q for q in set(logical_z))
    # Absent syndromes are never looked up; their entries are left 0.
    flip = np.array([bin(c & logical).count("1") & 1 for c in correction.tolist()], dtype=np.uint64)
    flip[~present] = 0

    # Sum in ascending pattern order: cumulative sums are sequential left to right.
    weight_probability = np.array([(1.0 - p) ** (n - w) * p**w for w in range(n + 1)])
    syn_low, syn_high = partial_table(columns[:low_bits]), partial_table(columns[low_bits:])
    logical_low = partial_table([(logical >> j) & 1 for j in range(low_bits)])
    logical_high = partial_table([(logical >> j) & 1 for j in range(low_bits, n)])
    total = 0.0
    for start in range(0, 1 << n, 1 << CHUNK_BITS):
        pattern = np.arange(start, min(start + (1 << CHUNK_BITS), 1 << n), dtype=np.uint64)
        low, high = pattern & low_mask, pattern >> shift
        fails = (logical_low[low] ^ logical_high[high] ^ flip[syn_low[low] ^ syn_high[high]]) & 1
        addend = np.where(fails == 1, weight_probability[weight_low[low] + weight_high[high]], -0.0)
        total = float(np.cumsum(np.concatenate(([total], addend)))[-1])
    return total


def numpy_run(gates, n):
    """The same gate formulas vectorised with numpy over each gate's pairs."""
    state = np.zeros(1 << n, dtype=complex)
    state[0] = 1.0
    s = 0.7071067811865476
    for name, qubits, params in gates:
        q = qubits[0]
        view = state.reshape(-1, 2, 1 << q)
        if name == "cx":
            t = qubits[1]
            index = np.arange(1 << n)
            mask = ((index >> q) & 1 == 1) & ((index >> t) & 1 == 0)
            j = index[mask]
            state[j], state[j + (1 << t)] = state[j + (1 << t)], state[j].copy()
            continue
        if name == "h":
            m00, m01, m10, m11 = s, s, s, -s
        else:
            c, sn = math.cos(params[0] * 0.5), math.sin(params[0] * 0.5)
            m00, m01, m10, m11 = complex(c, -sn), 0, 0, complex(c, sn)
        a0, a1 = view[:, 0, :].copy(), view[:, 1, :].copy()
        view[:, 0, :] = m01 * a1 + m00 * a0
        view[:, 1, :] = m11 * a1 + m10 * a0
    return state


def numpy_reconstruct(counts, coefficients, labels):
    """Same contract and checks, with the histograms stacked into one array."""
    if not labels:
        raise ValueError("subcircuit_labels must not be empty")
    row_of = {}
    for row, record in enumerate(counts):
        key = (record.sample_index, record.subcircuit_label)
        if key in row_of:
            raise ValueError("duplicate")
        row_of[key] = row
    rows = np.empty((len(coefficients), len(labels)), dtype=np.int64)
    for c, coefficient in enumerate(coefficients):
        for l, label in enumerate(labels):
            rows[c, l] = row_of[(coefficient.sample_index, label)]  # KeyError stands for "missing"
    signed = np.empty(len(counts))
    shots = np.empty(len(counts))
    for row, record in enumerate(counts):
        histogram = record.counts
        sign = np.array([-1.0 if key.count("1") % 2 else 1.0 for key in histogram])
        signed[row] = float(np.dot(sign, np.fromiter(histogram.values(), dtype=np.float64, count=len(histogram))))
        shots[row] = record.shots
    if np.any(shots[rows] == 0):
        raise ValueError("shots == 0")
    factors = signed[rows] / shots[rows]
    products = np.ones(len(coefficients))
    for l in range(len(labels)):
        products = products * factors[:, l]
    terms = np.array([c.coefficient for c in coefficients]) * products
    total = -0.0
    for term in terms.tolist():
        total += term
    return total
