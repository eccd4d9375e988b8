"""The exhaustive QUBO spectrum against its pure-Python reference, bit for bit."""

import math
import random

import numpy as np
import pytest

import vesko_core
from numpy_peers import qubo_energies_vectorised
from reference_qubo import qubo_energy_spectrum as reference_spectrum
from vesko.exceptions import SizeViolation

spectrum = vesko_core.qubo_energy_spectrum
NAN = float("nan")
INF = float("inf")


def exact(result):
    """A result in a form where equality means bit-for-bit equality."""
    bits, best, levels = result
    return bits, best.hex(), [level.hex() for level in levels]


@pytest.mark.parametrize(
    ("terms", "n_vars", "expected"),
    [
        ([], 0, ([], 0.0, [0.0])),
        ([((5, 5), 1.0)], 0, ([], 0.0, [0.0])),
        ([], 2, ([0, 0], 0.0, [0.0])),
        ([((0, 0), -1.0)], 1, ([1], -1.0, [-1.0, 0.0])),
        ([((0, 1), 1.0), ((1, 0), 1.0)], 2, ([0, 0], 0.0, [0.0, 2.0])),
        # c = 1 wins the tie among energies -1.
        ([((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 1.0)], 2, ([1, 0], -1.0, [-1.0, 0.0])),
        # Levels are rounded to nine decimals; best_energy keeps the sum as computed.
        ([((0, 0), 0.1), ((0, 0), 0.2)], 1, ([0], 0.0, [0.0, 0.3])),
        ([((0, 0), -0.1), ((0, 0), -0.2)], 1, ([1], -0.30000000000000004, [-0.3, 0.0])),
        ([((0, 0), 1.0), ((0, 0), 0.0000000004)], 1, ([0], 0.0, [0.0, 1.0])),
        # Every energy NaN: nothing beats +inf and NaN has level 0.
        ([((0, 0), NAN)], 1, ([0], INF, [0.0])),
        # 0 * inf is NaN, so only the assignment with both bits set is finite... and it is -inf.
        ([((0, 1), -INF)], 2, ([1, 1], -INF, [-9223372036.854776, 0.0])),
        ([((0, 0), INF)], 1, ([0], INF, [0.0, 9223372036.854776])),
        ([((0, 0), 1e300)], 1, ([0], 0.0, [0.0, 9223372036.854776])),
        # Scaled energies that are exact halves round away from zero, not to even.
        ([((0, 0), 0.5e-9)], 1, ([0], 0.0, [0.0, 1e-9])),
        ([((0, 0), 2.5e-9)], 1, ([0], 0.0, [0.0, 3e-9])),
        ([((0, 0), -2.5e-9)], 1, ([1], -2.5e-9, [-3e-9, 0.0])),
    ],
)
def test_documented_cases(terms, n_vars, expected):
    assert exact(spectrum(terms, n_vars)) == exact(expected)
    assert exact(reference_spectrum(terms, n_vars)) == exact(expected)


def random_terms(rng, n_vars, n_terms, weights):
    return [((rng.randrange(n_vars), rng.randrange(n_vars)), weights(rng)) for _ in range(n_terms)]


WEIGHT_KINDS = {
    "uniform": lambda rng: rng.uniform(-1, 1),
    "integers": lambda rng: float(rng.randrange(-3, 4)),
    "tiny and huge": lambda rng: rng.choice([1e-12, -3e-10, 5e9, -7.5e9, 0.1, -0.0, 0.0]),
    "with non-finite": lambda rng: rng.choice([1.0, -2.0, 0.5, INF, -INF, NAN]),
}


@pytest.mark.parametrize("kind", WEIGHT_KINDS)
@pytest.mark.parametrize("n_vars", [1, 3, 5, 6, 9])
def test_matches_reference_on_random_qubos(kind, n_vars):
    rng = random.Random(f"{kind}-{n_vars}")
    for _ in range(8):
        terms = random_terms(rng, n_vars, rng.randrange(0, 3 * n_vars), WEIGHT_KINDS[kind])
        assert exact(spectrum(terms, n_vars)) == exact(reference_spectrum(terms, n_vars))


# Long term lists are enumerated in smaller chunks of assignments (so that a
# chunk is short enough to poll for interrupts after it).
@pytest.mark.parametrize("n_vars, n_terms", [(16, 40), (20, 40), (14, 1200)])
def test_full_size_matches_vectorised_reference(n_vars, n_terms):
    rng = random.Random(n_vars)
    terms = random_terms(rng, n_vars, n_terms, WEIGHT_KINDS["uniform"])
    bits, best, levels = spectrum(terms, n_vars)
    energies = qubo_energies_vectorised(terms, n_vars)
    best_counter = int(np.argmin(energies))  # the first minimum, as the strict comparison keeps
    assert bits == [(best_counter >> k) & 1 for k in range(n_vars)]
    assert best.hex() == float(energies[best_counter]).hex()
    keys = np.unique(np.round(energies * 1e9).astype(np.int64))  # no halves occur at this scale
    assert [level.hex() for level in levels] == [(float(k) / 1e9).hex() for k in keys]


def test_size_limit_is_checked_before_the_terms():
    with pytest.raises(SizeViolation) as caught:
        spectrum([((99, 99), 1.0)], 21)
    assert caught.value.args == ("SizeViolation: qubo_energy_spectrum requires n_vars <= 20",)


@pytest.mark.parametrize(
    ("terms", "message"),
    [
        ([((0, 2), 1.0)], "index out of bounds: the len is 2 but the index is 2"),
        ([((0, 1), 1.0), ((7, 9), 1.0)], "index out of bounds: the len is 2 but the index is 7"),
        ([((1, 2**64 - 1), 1.0)], f"index out of bounds: the len is 2 but the index is {2**64 - 1}"),
    ],
)
def test_index_out_of_range_is_an_internal_error(terms, message, capsys):
    with pytest.raises(BaseException) as caught:
        spectrum(terms, 2)
    assert type(caught.value).__name__ == "InternalError"
    assert not isinstance(caught.value, Exception)
    assert caught.value.args == (message,)
    assert message in capsys.readouterr().err

