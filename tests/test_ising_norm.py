"""exact_ising_norm against its reference, bit for bit, and its errors."""

import math
import random

import numpy as np
import pytest

import reference_ising as ref
import vesko_core
from helpers import float_bits, random_weight
from surface import InternalError
from vesko.exceptions import SizeViolation

norm = vesko_core.exact_ising_norm


@pytest.mark.parametrize(
    "dh, dj, n, expected",
    [
        ([], [], 5, 0.0),
        ([(3, 1.0)], [], 0, 0.0),  # no sites: the entries are not looked at
        ([(0, 1.0)], [], 1, 1.0),
        ([(0, 1.0), (1, 2.0)], [((0, 1), 0.5)], 2, 3.5),
        ([], [((0, 0), 3.0)], 1, 3.0),  # a diagonal entry is a constant
        ([], [((0, 1), 1.0), ((1, 0), 1.0)], 2, 2.0),
        ([(0, math.nan)], [], 1, 0.0),  # NaN configurations are not counted
        ([(0, math.inf)], [], 1, math.inf),
        ([(0, math.inf), (0, -math.inf)], [], 1, 0.0),  # inf - inf is NaN everywhere
        ([(0, -0.0)], [], 1, 0.0),
        ([(k, 1.0) for k in range(20)], [], 20, 20.0),
    ],
)
def test_cases(dh, dj, n, expected):
    assert float_bits(norm(dh, dj, n)) == float_bits(expected)


@pytest.mark.parametrize("n", [1, 2, 4, 5, 6, 7])
def test_matches_reference(rng, n):
    for _ in range(10):
        special = rng.choice([0.0, 0.0, 0.03])
        dh = [(rng.randrange(n), random_weight(rng, special)) for _ in range(rng.randrange(0, 12))]
        dj = [((rng.randrange(n), rng.randrange(n)), random_weight(rng, special)) for _ in range(rng.randrange(0, 30))]
        assert float_bits(norm(dh, dj, n)) == float_bits(ref.exact_ising_norm(dh, dj, n))


@pytest.mark.parametrize("seed", range(3))
def test_several_chunks_of_configurations_match_reference(seed):
    # 13 sites: the enumeration runs in several chunks, and the spins above the
    # low lane bits change sign from block to block.
    rng = random.Random(seed)
    n = 13
    special = 0.05 if seed == 2 else 0.0
    dh = [(rng.randrange(n), random_weight(rng, special)) for _ in range(6)]
    dj = [((rng.randrange(n), rng.randrange(n)), random_weight(rng, special)) for _ in range(14)]
    dj.append(((12, 11), 7.5))  # a coupling that only the highest spins carry
    assert float_bits(norm(dh, dj, n)) == float_bits(ref.exact_ising_norm(dh, dj, n))


def test_long_entry_lists_match_the_vectorised_sum():
    # Long entry lists are enumerated in smaller chunks of configurations (so
    # that a chunk is short enough to poll for interrupts after it).
    rng = random.Random(11)
    n = 12
    dh = [(rng.randrange(n), rng.uniform(-1, 1)) for _ in range(300)]
    dj = [((rng.randrange(n), rng.randrange(n)), rng.uniform(-1, 1)) for _ in range(1500)]
    configurations = np.arange(1 << n)
    spins = [np.where((configurations >> k) & 1, 1.0, -1.0) for k in range(n)]
    energies = np.zeros(1 << n)
    for k, h in dh:
        energies = energies + spins[k] * h
    for (i, j), w in dj:
        energies = energies + (w * spins[i]) * spins[j]
    assert float_bits(norm(dh, dj, n)) == float_bits(float(np.abs(energies).max()))


def test_order_of_the_sum_is_the_list_order():
    # 1e16 + 1 + 1 - 1e16 rounds differently from any other order of the same entries.
    dh = [(0, 1e16), (1, 1.0), (2, 1.0), (3, 1.0)]
    dj = [((0, 1), -1e16), ((2, 3), 0.5)]
    assert float_bits(norm(dh, dj, 6)) == float_bits(ref.exact_ising_norm(dh, dj, 6))


@pytest.mark.parametrize(
    "dh, dj, message",
    [
        ([(0, 1.0)], [((0, 2), 1.0)], "index out of bounds: the len is 2 but the index is 2"),
        ([(5, 1.0)], [((7, 0), 1.0)], "index out of bounds: the len is 2 but the index is 5"),  # dh first
        ([], [((0, 9), 1.0), ((8, 0), 1.0)], "index out of bounds: the len is 2 but the index is 9"),
        ([], [((2**64 - 1, 0), 1.0)], "index out of bounds: the len is 2 but the index is 18446744073709551615"),
    ],
)
def test_site_out_of_range_is_an_internal_fault(dh, dj, message):
    with pytest.raises(InternalError) as caught:
        norm(dh, dj, 2)
    assert caught.value.args == (message,)
    assert not isinstance(caught.value, Exception)


def test_size_limit_comes_before_the_entries():
    with pytest.raises(SizeViolation) as caught:
        norm([], [], 21)
    assert caught.value.args == ("SizeViolation: exact_ising_norm requires n_sites <= 20",)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: norm([]), TypeError, "exact_ising_norm() missing 2 required positional arguments: 'dj' and 'n_sites'"),
        (lambda: norm([(0, 1.0, 2.0)], [], 1), ValueError, "expected tuple of length 2, but got tuple of length 3"),
        (lambda: norm([], [], -1), OverflowError, None),
        (lambda: norm([], "ab", 1), TypeError, "argument 'dj': a str is not accepted where a sequence is expected"),
    ],
)
def test_argument_errors(call, error, message):
    with pytest.raises(error) as caught:
        call()
    if message:
        assert str(caught.value) == message
