"""qubo_criticality against its reference, its ordering rules and its errors."""

import math

import pytest

import reference_runs as ref
import vesko_core
from helpers import float_bits, random_weight
from surface import InternalError

crit = vesko_core.qubo_criticality


@pytest.mark.parametrize(
    "qubo, n_vars, expected",
    [
        ([((0, 1), -2.0), ((1, 1), 0.5), ((2, 5), 9.0)], 3, [(1, 2.5), (0, 2.0), (2, 0.0)]),
        ([((0, 0), 1.0)], 0, []),
        ([((3, 3), 2.0), ((3, 4), 1.0)], 5, [(3, 3.0), (4, 1.0), (0, 0.0), (1, 0.0), (2, 0.0)]),
        ([((1, 7), 5.0)], 5, [(k, 0.0) for k in range(5)]),  # neither end counts
        ([((0, 0), -3.0), ((1, 1), 0.0), ((2, 2), 3.0)], 4, [(0, 3.0), (2, 3.0), (1, 0.0), (3, 0.0)]),
        ([((0, 0), math.inf), ((1, 1), 1.0)], 2, [(0, math.inf), (1, 1.0)]),
        ([((0, 0), math.nan)], 1, [(0, math.nan)]),  # one pair needs no comparison
        ([((0, 0), -0.0)], 2, [(0, 0.0), (1, 0.0)]),
    ],
)
def test_cases(qubo, n_vars, expected):
    got = crit(qubo, n_vars)
    assert [i for i, _ in got] == [i for i, _ in expected]
    assert [float_bits(w) for _, w in got] == [float_bits(w) for _, w in expected]
    assert all(type(i) is int and type(w) is float for i, w in got)


def test_matches_reference(rng):
    for _ in range(40):
        n = rng.randrange(1, 30)
        qubo = [((rng.randrange(n + 3), rng.randrange(n + 3)), random_weight(rng)) for _ in range(rng.randrange(60))]
        if rng.random() < 0.3:  # integer weights make ties
            qubo = [(ij, float(rng.randrange(-2, 3))) for ij, _ in qubo]
        got = crit(qubo, n)
        want = ref.qubo_criticality(qubo, n)
        assert [(i, float_bits(w)) for i, w in got] == [(i, float_bits(w)) for i, w in want]


def test_nan_criticality_cannot_be_ranked():
    with pytest.raises(InternalError) as caught:
        crit([((0, 1), 1.0), ((2, 2), math.nan)], 3)
    assert caught.value.args == ("comparison between unordered values: a criticality is NaN",)


@pytest.mark.parametrize("n_vars", [2**63, 2**64 - 1, 2**45])
def test_huge_variable_counts_are_memory_errors(n_vars):
    with pytest.raises(MemoryError):
        crit([], n_vars)
