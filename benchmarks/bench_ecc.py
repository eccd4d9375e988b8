"""Times the lookup decoder table and the exact logical failure rate against a numpy
version of the same computation (bit-identical: the same tie-break and the same
sequential sum) and the pure-Python reference, in one run.

Run by hand: PYTHONPATH=build:python python3 benchmarks/bench_ecc.py [--full]
(--full also times pure Python at distance 5, several minutes).
Target: distance 5 (25 data qubits, 12 Z stabilizers), table included, <= 0.25 s.
"""

import pathlib
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))

import vesko_core  # noqa: E402
from reference_ecc import logical_failure_probability as python_failure  # noqa: E402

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


def best_time(function, repeats):
    best, value = float("inf"), None
    for _ in range(repeats):
        start = time.perf_counter()
        value = function()
        best = min(best, time.perf_counter() - start)
    return best, value


def main():
    full = "--full" in sys.argv
    p = 0.05
    print(f"{'d':>2} {'n':>3} {'native ms':>10} {'numpy ms':>10} {'python ms':>11} "
          f"{'numpy/native':>13} {'python/native':>14}  same result")
    for d in (3, 4, 5):
        patch = vesko_core.ecc.build_surface_code(d)
        args = (d * d, patch.z_stabilizers, patch.logical_z, p)
        native, native_value = best_time(lambda: vesko_core.logical_failure_probability(*args), 9)
        numpy_time, numpy_value = best_time(lambda: numpy_failure(*args), 2 if d == 5 else 3)
        same = native_value.hex() == numpy_value.hex()
        if d <= 4 or full:
            python_time, python_value = best_time(lambda: python_failure(*args), 1)
            same = same and native_value.hex() == python_value.hex()
            python_text, ratio_text = f"{python_time * 1e3:11.0f}", f"{python_time / native:14.0f}"
        else:
            python_text, ratio_text = f"{'(--full)':>11}", f"{'':>14}"
        print(f"{d:2d} {d * d:3d} {native * 1e3:10.2f} {numpy_time * 1e3:10.0f} {python_text} "
              f"{numpy_time / native:13.1f} {ratio_text}  {same}")
    patch = vesko_core.ecc.build_surface_code(5)
    table_time, _ = best_time(lambda: vesko_core.build_ecc_lookup_table(25, patch.z_stabilizers), 9)
    print(f"d=5 build_ecc_lookup_table alone: native {table_time * 1e3:.2f} ms")
    target = best_time(lambda: vesko_core.logical_failure_probability(25, patch.z_stabilizers, patch.logical_z, p), 9)[0]
    print(f"d=5 logical_failure_probability, table included: {target * 1e3:.1f} ms (target <= 250 ms)")


if __name__ == "__main__":
    main()
