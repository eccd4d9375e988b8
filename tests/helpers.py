"""Test helpers: the internal-error class, bit-exact comparison of floats and
seeded random values that include the awkward doubles (signed zeros, NaN,
infinities, halves)."""

import math

import vesko_core


def _internal_error_class():
    try:
        vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)
    except BaseException as error:  # noqa: BLE001 - the class is what we want
        return type(error)
    raise AssertionError("an out-of-range term must raise the internal-error exception")


# The internal-error exception is not a module attribute: take it from a real fault.
InternalError = _internal_error_class()


def float_bits(x):
    """A value that compares equal only for identical doubles (NaN equal to NaN)."""
    return "nan" if math.isnan(x) else float.hex(x)


def same_floats(a, b):
    return len(a) == len(b) and all(float_bits(x) == float_bits(y) for x, y in zip(a, b))


AWKWARD = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.1, 0.2, 0.3, 1e16, -1e16, 1e-300, 3.0, 2.5]


def random_weight(rng, special=0.0):
    """Mostly ordinary floats; with probability `special` an inf or NaN."""
    r = rng.random()
    if r < special:
        return rng.choice([math.inf, -math.inf, math.nan])
    if r < 0.3:
        return rng.choice(AWKWARD)
    return rng.uniform(-10, 10)
