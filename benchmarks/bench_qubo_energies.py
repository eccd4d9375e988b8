"""Times qubo_energy_spectrum against a pure-Python and a numpy version of the same contract.

Run by hand: PYTHONPATH=build:python python3 benchmarks/bench_qubo_energies.py [--full]
(--full also times pure Python at n_vars = 20, about a quarter of a minute).
"""

import pathlib
import random
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))

import vesko_core  # noqa: E402
from reference_qubo import qubo_energies_vectorised  # noqa: E402
from reference_qubo import qubo_energy_spectrum as python_spectrum  # noqa: E402


def numpy_spectrum(terms, n_vars):
    """Brute force over all assignments at once; each energy summed in term order."""
    energies = qubo_energies_vectorised(terms, n_vars)
    best = int(np.argmin(energies))
    keys = np.unique(np.round(energies * 1e9).astype(np.int64))
    return [(best >> k) & 1 for k in range(n_vars)], float(energies[best]), (keys / 1e9).tolist()


def best_time(function, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    full = "--full" in sys.argv
    print(f"{'n_vars':>6} {'terms':>6} {'native ms':>10} {'numpy ms':>10} {'python ms':>11} {'numpy/native':>13} {'python/native':>14}")
    for n_vars in (16, 20):
        rng = random.Random(n_vars)
        n_terms = 200 if n_vars == 20 else n_vars * n_vars // 2
        terms = [((rng.randrange(n_vars), rng.randrange(n_vars)), rng.uniform(-1, 1)) for _ in range(n_terms)]
        native = best_time(lambda: vesko_core.qubo_energy_spectrum(terms, n_vars), 7)
        numpy_time = best_time(lambda: numpy_spectrum(terms, n_vars), 2)
        if n_vars <= 16 or full:
            python_time = best_time(lambda: python_spectrum(terms, n_vars), 1)
            python_text, ratio_text = f"{python_time * 1e3:11.0f}", f"{python_time / native:14.0f}"
        else:
            python_text, ratio_text = f"{'(--full)':>11}", f"{'':>14}"
        print(f"{n_vars:6d} {n_terms:6d} {native * 1e3:10.1f} {numpy_time * 1e3:10.0f} {python_text} "
              f"{numpy_time / native:13.1f} {ratio_text}")
    # Integer weights: few distinct levels, so the time is the enumeration itself.
    rng = random.Random(1)
    terms = [((rng.randrange(20), rng.randrange(20)), float(rng.randrange(-3, 4))) for _ in range(200)]
    native = best_time(lambda: vesko_core.qubo_energy_spectrum(terms, 20), 7)
    print(f"n_vars=20, 200 integer-weight terms (few levels): native {native * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
