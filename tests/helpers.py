"""Helpers of the tests alone: the run-mode flags, bit-exact comparison of floats
and seeded random values that include the awkward doubles (signed zeros, NaN,
infinities, halves). What the tests share with the tools (the module's surface,
the table of samples, the array module's counterparts, the long calls) is the
package tools/surface, which conftest.py puts on the path."""

import math
import os

# Set by .ci/sanitizers.sh for the test run only (the module reads no environment).
UNDER_SANITIZER = os.environ.get("VESKO_TEST_UNDER_SANITIZER") == "1"
# Set by tools/test_aarch64.sh, which runs the suite under qemu-user.
UNDER_EMULATION = os.environ.get("VESKO_TEST_UNDER_EMULATION") == "1"


# ---------------------------------------------------------------------------
# Floats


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
