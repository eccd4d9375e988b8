"""Pure-Python reference of the analog kernels: calibration corrections, the
neutral-atom grid and drive schedule, and the Arrazola-Bromley encoding."""

import math

CORRECTION_FLOOR = 0.01
GRID_SPACING = 5.0


def correction_denominator(error):
    total = 1.0 + error
    return total if total >= CORRECTION_FLOOR else CORRECTION_FLOOR  # NaN fails the test


def apply_detuning_correction(detunings, offsets):
    offset_of_site = {}
    for site, offset in offsets:
        offset_of_site[site] = offset
    return [d - offset_of_site.get(i, 0.0) for i, d in enumerate(detunings)]


def apply_coupling_correction(couplings, errors):
    error_of_pair = {}
    for pair, error in errors:
        error_of_pair[pair] = error
    corrected = []
    for (i, j), strength in couplings:
        denominator = correction_denominator(error_of_pair[(i, j)]) if (i, j) in error_of_pair else 1.0
        corrected.append(((i, j), strength / denominator))
    return corrected


def apply_rabi_correction(rabi_frequency, global_rabi_error):
    return rabi_frequency / correction_denominator(global_rabi_error)


def grid_positions(n_variables):
    if n_variables == 0:
        return []
    side = int(math.ceil(math.sqrt(n_variables)))
    return [(float(k % side) * GRID_SPACING, float(k // side) * GRID_SPACING) for k in range(n_variables)]


def arrazola_bromley_encoding(names, interactions):
    """names: variable names in order; interactions: (i, j, weight) triples."""
    n = len(names)
    matrix = [[0.0] * n for _ in range(n)]
    phases = [0.0] * n
    position = {}
    for k, name in enumerate(names):
        position[name] = k
    for i, j, weight in interactions:
        if i not in position or j not in position:
            continue
        a, b = position[i], position[j]
        if a == b:
            phases[a] = math.atan(weight)
        else:
            matrix[a][b] = weight
            matrix[b][a] = weight
    return matrix, phases
