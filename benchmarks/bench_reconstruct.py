"""Times cutting.reconstruct_expectation against a pure-Python and a numpy version of
the same contract, and against qiskit_addon_cutting.reconstruct_expectation_values on
an equivalent input when that package is installed.

Input: 10,000 joint QPD samples x 2 sub-circuits x 64 six-bit bitstrings each.
Target: at most 40 ms per native call in all.
Run by hand: PYTHONPATH=build:python python3 benchmarks/bench_reconstruct.py
"""

import pathlib
import random
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))

import vesko_core  # noqa: E402
from reference_cutting import reconstruct_expectation as python_reconstruct  # noqa: E402

Counts = vesko_core.cutting.SubcircuitSampleCounts
Coefficient = vesko_core.cutting.SampleCoefficient
reconstruct = vesko_core.cutting.reconstruct_expectation

N_SAMPLES = 10_000
LABELS = ["A", "B"]
N_BITS = 6
SHOTS = 4096


def make_input(seed=0):
    rng = random.Random(seed)
    bitstrings = [format(k, f"0{N_BITS}b") for k in range(1 << N_BITS)]
    raw = {}  # (sample, label) -> list of 64 counts, in bitstring order
    for s in range(N_SAMPLES):
        for label in LABELS:
            cuts = sorted(rng.randrange(SHOTS + 1) for _ in range(len(bitstrings) - 1))
            raw[(s, label)] = [b - a for a, b in zip([0] + cuts, cuts + [SHOTS])]
    counts = [Counts(s, label, dict(zip(bitstrings, raw[(s, label)])), SHOTS) for (s, label) in raw]
    coefficients = [Coefficient(s, rng.choice([0.5, -0.5, 1.0 / 3, -1.0 / 3])) for s in range(N_SAMPLES)]
    return bitstrings, raw, counts, coefficients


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


def qiskit_input(raw, coefficients):
    from qiskit.primitives import SamplerResult
    from qiskit.quantum_info import PauliList
    from qiskit.result import QuasiDistribution
    from qiskit_addon_cutting.qpd import WeightType

    # An observable of Z on all six measured bits: its sign is the parity of the outcome,
    # as in the native input (the QPD bits joined to the observable register).
    results = {
        label: SamplerResult(
            quasi_dists=[QuasiDistribution({k: n / SHOTS for k, n in enumerate(raw[(s, label)])})
                         for s in range(N_SAMPLES)],
            metadata=[{}] * N_SAMPLES,
        )
        for label in LABELS
    }
    observables = {label: PauliList(["Z" * N_BITS]) for label in LABELS}
    return results, [(c.coefficient, WeightType.EXACT) for c in coefficients], observables


def best_time(function, repeats, expect_error=False):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        try:
            function()
        except ValueError:
            if not expect_error:
                raise
        best = min(best, time.perf_counter() - start)
    return best


def main():
    bitstrings, raw, counts, coefficients = make_input()
    print(f"{N_SAMPLES} samples x {len(LABELS)} sub-circuits x {len(bitstrings)} bitstrings; best of several runs")

    native_value = reconstruct(counts, coefficients, LABELS)
    python_value = python_reconstruct(counts, coefficients, LABELS)
    numpy_value = numpy_reconstruct(counts, coefficients, LABELS)
    assert native_value.hex() == python_value.hex(), (native_value, python_value)
    print(f"value {native_value!r} (pure Python equal bit for bit; numpy {numpy_value!r})")

    native = best_time(lambda: reconstruct(counts, coefficients, LABELS), 15)
    # The same call stopped by a ValueError right after converting the arguments, and
    # again after the record index and every lookup were checked (the last coefficient
    # names no sample): what remains of the full call is the parallel step.
    converted = best_time(lambda: reconstruct(counts, coefficients, []), 15, expect_error=True)
    unmatched = coefficients[:-1] + [Coefficient(N_SAMPLES, 1.0)]
    checked = best_time(lambda: reconstruct(counts, unmatched, LABELS), 15, expect_error=True)
    # Not part of the call: each record sums its parities once, when it is made.
    histograms = [(record.sample_index, record.subcircuit_label, record.counts, record.shots) for record in counts]
    construction = best_time(lambda: [Counts(*fields) for fields in histograms], 3)
    python = best_time(lambda: python_reconstruct(counts, coefficients, LABELS), 3)
    vectorised = best_time(lambda: numpy_reconstruct(counts, coefficients, LABELS), 3)

    print(f"native      {native * 1e3:8.2f} ms   (target <= 40 ms)")
    print(f"  argument conversion        {converted * 1e3:8.2f} ms")
    print(f"  record index and lookups   {(checked - converted) * 1e3:8.2f} ms")
    print(f"  parallel step and sum      {(native - checked) * 1e3:8.2f} ms")
    print(f"(making the {len(counts)} records beforehand, parity sums included: {construction * 1e3:.2f} ms)")
    print(f"pure Python {python * 1e3:8.2f} ms   native is {python / native:6.1f}x faster")
    print(f"numpy       {vectorised * 1e3:8.2f} ms   native is {vectorised / native:6.1f}x faster")

    try:
        from qiskit_addon_cutting import reconstruct_expectation_values
    except ImportError:
        print("qiskit_addon_cutting not installed: skipped")
        return
    results, weighted, observables = qiskit_input(raw, coefficients)
    qiskit_value = reconstruct_expectation_values(results, weighted, observables)[0]
    qiskit = best_time(lambda: reconstruct_expectation_values(results, weighted, observables), 2)
    print(f"qiskit_addon_cutting {qiskit * 1e3:8.2f} ms   native is {qiskit / native:6.1f}x faster"
          f"   (value {float(qiskit_value)!r})")


if __name__ == "__main__":
    main()
