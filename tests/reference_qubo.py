"""Pure-Python reference of the exhaustive QUBO spectrum, written from the contract.

The energy of each assignment is summed term by term in list order as
E = E + (x_j * (x_i * w)) with x as the floats 0.0 and 1.0, so results can be
compared with the native kernel bit for bit.
"""

import math
from decimal import ROUND_HALF_UP, Decimal

INT64_MAX = 2**63 - 1
INT64_MIN = -(2**63)


def spectrum_key(energy):
    """round(energy * 1e9), half away from zero, saturated to a signed 64-bit int."""
    scaled = energy * 1e9
    if math.isnan(scaled):
        return 0
    if math.isinf(scaled):
        return INT64_MAX if scaled > 0 else INT64_MIN
    # Decimal(float) is exact, and ROUND_HALF_UP rounds halves away from zero.
    whole = int(Decimal(scaled).to_integral_value(rounding=ROUND_HALF_UP))
    return max(INT64_MIN, min(INT64_MAX, whole))


def qubo_energy(terms, n_vars, counter):
    energy = 0.0
    for (i, j), w in terms:
        if i > n_vars - 1 or j > n_vars - 1:
            raise IndexError(f"index out of bounds: the len is {n_vars} but the index is {i if i > n_vars - 1 else j}")
        xi = float((counter >> i) & 1)
        xj = float((counter >> j) & 1)
        energy = energy + (xj * (xi * w))
    return energy


def qubo_energy_spectrum(terms, n_vars):
    if n_vars > 20:
        raise ValueError("SizeViolation: qubo_energy_spectrum requires n_vars <= 20")
    if n_vars == 0:
        return [], 0.0, [0.0]
    best = math.inf
    best_counter = 0
    keys = set()
    for counter in range(1 << n_vars):
        energy = qubo_energy(terms, n_vars, counter)
        if best > energy:
            best = energy
            best_counter = counter
        keys.add(spectrum_key(energy))
    assignment = [(best_counter >> k) & 1 for k in range(n_vars)]
    return assignment, best, sorted(float(k) / 1e9 for k in keys)
