"""The array module against vesko_core: each of its functions gives the result of
a vesko_core function as numpy arrays (qubo_energies the energies the spectrum
enumerates), and refuses what that function refuses, alike. The fuzzer judges
the array module's results by array_result_differences, and the tests check that
judgement."""

import math
from decimal import ROUND_HALF_UP, Decimal

INT64_MAX = 2**63 - 1
INT64_MIN = -(2**63)


def spectrum_key(energy):
    """The level of an energy in the spectrum, times 1e9: round(energy * 1e9), half
    away from zero, saturated to a signed 64-bit int (NaN has level 0)."""
    scaled = energy * 1e9
    if math.isnan(scaled):
        return 0
    if math.isinf(scaled):
        return INT64_MAX if scaled > 0 else INT64_MIN
    # Decimal(float) is exact, and ROUND_HALF_UP rounds halves away from zero.
    whole = int(Decimal(scaled).to_integral_value(rounding=ROUND_HALF_UP))
    return max(INT64_MIN, min(INT64_MAX, whole))


ARRAY_COUNTERPARTS = {
    "qubo_energy_spectrum": "qubo_energy_spectrum",
    "qubo_energies": "qubo_energy_spectrum",
    "run_statevector": "run_statevector",
    "simulate_qubo_runs": "simulate_qubo_runs",
    "vrp_qubo_terms": "vrp_qubo_terms",
    "build_ecc_lookup_table": "build_ecc_lookup_table",
}


def counterpart_message(name, message):
    """The message of vesko_core's counterpart as the array function `name` gives
    it: a message that names the function names `name` instead."""
    return message.replace(ARRAY_COUNTERPARTS[name], name)


def _array_differences(label, actual, expected, dtype):
    import numpy as np

    expected = np.asarray(expected, dtype=dtype)
    if not isinstance(actual, np.ndarray):
        return [f"{label} is a {type(actual).__name__}, not a numpy array"]
    if (actual.dtype, actual.shape) != (expected.dtype, expected.shape):
        return [f"{label} is {actual.dtype} {actual.shape}, not {expected.dtype} {expected.shape}"]
    if actual.tobytes() != expected.tobytes():
        first = next(k for k, (a, b) in enumerate(zip(actual.tobytes(), expected.tobytes())) if a != b)
        return [f"{label} differs from byte {first} on"]
    return []


def _rows(actual, rows):
    """A list of equal rows as a 2-D array; with no rows, as many columns as `actual`
    has (the rows do not say)."""
    import numpy as np

    if rows:
        return np.array(rows, dtype=np.uint8).reshape(len(rows), -1)
    return np.zeros((0, actual.shape[1] if getattr(actual, "ndim", 0) == 2 else 0), dtype=np.uint8)


def array_result_differences(name, result, core_result):
    """How the array function `name`'s `result` differs from numpy.array of
    `core_result`, its vesko_core counterpart's result for the same arguments,
    compared bit for bit with dtypes and shapes (for qubo_energies: from the
    energies the spectrum enumerates); [] when it does not."""
    import numpy as np

    def parts(count):
        if not isinstance(result, tuple) or len(result) != count:
            return None
        return result

    if name == "run_statevector":
        expected = np.array(core_result, dtype=np.float64).reshape(-1, 2).view(np.complex128).reshape(-1)
        return _array_differences("the amplitudes", result, expected, np.complex128)
    if name == "qubo_energy_spectrum":
        if parts(3) is None:
            return [f"the result is {type(result).__name__}, not a 3-tuple"]
        bits, best, levels = result
        found = _array_differences("the assignment", bits, core_result[0], np.uint8)
        if type(best) is not float or best.hex() != core_result[1].hex():
            found.append(f"the best energy {best!r} is not {core_result[1]!r}")
        return found + _array_differences("the levels", levels, core_result[2], np.float64)
    if name == "qubo_energies":
        bits, best, levels = core_result
        found = _array_differences("the energies", result, np.zeros(2 ** len(bits)), np.float64)
        if found and not found[0].endswith(" on"):
            return found  # not an array of 2**n_vars energies
        energies = result.tolist()
        keys = sorted({spectrum_key(energy) for energy in energies})
        if [(key / 1e9).hex() for key in keys] != [level.hex() for level in levels]:
            return ["the distinct energies are not the spectrum's levels"]
        first_best, best_counter = math.inf, 0
        for counter, energy in enumerate(energies):
            if first_best > energy:
                first_best, best_counter = energy, counter
        if first_best.hex() != best.hex() or [(best_counter >> k) & 1 for k in range(len(bits))] != bits:
            return ["the first least energy is not the spectrum's best"]
        return []
    if name == "simulate_qubo_runs":
        if parts(2) is None:
            return [f"the result is {type(result).__name__}, not a 2-tuple"]
        runs, energies = core_result
        return (_array_differences("the runs", result[0], _rows(result[0], runs), np.uint8)
                + _array_differences("the energies", result[1], energies, np.float64))
    if name == "build_ecc_lookup_table":
        if parts(2) is None:
            return [f"the result is {type(result).__name__}, not a 2-tuple"]
        return (_array_differences("the syndromes", result[0], _rows(result[0], [s for s, _ in core_result]),
                                   np.uint8)
                + _array_differences("the corrections", result[1],
                                     _rows(result[1], [e for _, e in core_result]), np.uint8))
    if name == "vrp_qubo_terms":
        if parts(3) is None:
            return [f"the result is {type(result).__name__}, not a 3-tuple"]
        # Variable x_{i}_{t} is i * n + t; every one of them has its linear term.
        nodes = [tuple(int(part) for part in variable.split("_")[1:]) for key in core_result for variable in key]
        n = 1 + max((i for i, _ in nodes), default=-1)

        def index(variable):
            _, node, position = variable.split("_")
            return int(node) * n + int(position)

        return (_array_differences("the first indices", result[0], [index(a) for a, _ in core_result], np.int64)
                + _array_differences("the second indices", result[1], [index(b) for _, b in core_result],
                                     np.int64)
                + _array_differences("the weights", result[2], list(core_result.values()), np.float64))
    raise KeyError(f"no comparison for the array function {name}")
