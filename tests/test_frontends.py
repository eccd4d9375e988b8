"""vrp_qubo_terms: keys, weights and dict order against the pure-Python reference,
the shared name objects, and its errors."""

import math
import random

import numpy as np
import pytest
import vesko_core
import vesko_core_arrays
from reference_frontends import vrp_qubo_terms as reference_terms


def exact(terms):
    """Items in dict order with weights as hex text."""
    return [(key, weight.hex()) for key, weight in terms.items()]


def random_matrix(rng, n):
    return [[rng.uniform(-5.0, 50.0) for _ in range(n)] for _ in range(n)]


@pytest.mark.parametrize("n", range(0, 13))
def test_random_matrices_match_reference_in_order(n):
    rng = random.Random(700 + n)
    for _ in range(3):
        dist = random_matrix(rng, n)
        a, b = rng.uniform(0.1, 20.0), rng.uniform(0.1, 3.0)
        result = vesko_core.vrp_qubo_terms(dist, a, b)
        assert exact(result) == exact(reference_terms(dist, a, b))
        expected_keys = {0: 0, 1: 1, 2: 10}.get(n, n * n * (2 * n - 1))
        assert len(result) == expected_keys


@pytest.mark.parametrize(
    "a, b",
    [(0.0, 0.0), (-0.0, -0.0), (math.nan, 1.0), (1.0, math.inf), (math.inf, -1.5), (-3.0, 1e308), (1e-320, 2.0)],
)
@pytest.mark.parametrize("n", [1, 2, 3, 5])
def test_special_penalties_match_reference(a, b, n):
    dist = random_matrix(random.Random(n), n)
    dist[0][n - 1] = -0.0
    assert exact(vesko_core.vrp_qubo_terms(dist, a, b)) == exact(reference_terms(dist, a, b))


def test_one_node_reads_no_distance():
    assert exact(vesko_core.vrp_qubo_terms([[math.nan]], 1.5, 2.0)) == [(("x_0_0", "x_0_0"), (-3.0).hex())]


def test_two_nodes_order_and_doubled_tour_keys():
    a, b = 1.25, 0.5
    result = vesko_core.vrp_qubo_terms([[0.0, 3.0], [7.0, 0.0]], a, b)
    names = ["x_0_0", "x_0_1", "x_1_0", "x_1_1"]
    order = [(0, 0), (0, 1), (0, 2), (0, 3), (1, 1), (1, 2), (1, 3), (2, 2), (2, 3), (3, 3)]
    assert list(result) == [(names[i], names[j]) for i, j in order]
    tour = (0.0 + b * 3.0) + b * 7.0
    assert result[("x_0_0", "x_1_1")] == tour and result[("x_0_1", "x_1_0")] == tour
    assert result[("x_0_0", "x_0_0")] == -2 * a and result[("x_0_0", "x_0_1")] == 2 * a


def test_keys_follow_name_order_once_names_and_indices_disagree():
    n = 11
    result = vesko_core.vrp_qubo_terms(random_matrix(random.Random(3), n), 1.0, 1.0)
    keys = list(result)
    assert ("x_0_10", "x_0_2") in result and ("x_0_2", "x_0_10") not in result
    assert all(first <= second for first, second in keys)

    # The pair sits among the keys whose first variable is x(0, 10), index 10.
    def index(name):
        _, i, t = name.split("_")
        return int(i) * n + int(t)

    assert [index(first) for first, _ in keys] == sorted(index(first) for first, _ in keys)
    position = keys.index(("x_0_10", "x_0_2"))
    assert index(keys[position - 1][0]) == 10 or index(keys[position + 1][0]) == 10


def test_keys_follow_name_order_with_three_digit_nodes_and_positions():
    # x_1_5, x_10_5, x_100_5 and x_11_5 (and positions 1, 10, 100, 11) sort by
    # their text. The array counterpart lists the 2.7 million keys quickly.
    n = 111
    first, second, _ = vesko_core_arrays.vrp_qubo_terms([[1.0] * n] * n, 1.0, 1.0)
    names = [f"x_{i}_{t}" for i in range(n) for t in range(n)]
    rank = np.empty(n * n, dtype=np.int64)
    rank[sorted(range(n * n), key=names.__getitem__)] = np.arange(n * n)
    assert len(first) == n * n * (2 * n - 1)
    assert np.all(rank[first] <= rank[second])
    ascending = (first[1:] > first[:-1]) | ((first[1:] == first[:-1]) & (second[1:] > second[:-1]))
    assert np.all(ascending)


def test_asymmetric_and_negative_distances_land_on_their_direction():
    dist = [[0.0, 2.0, -4.0], [8.0, 0.0, 16.0], [32.0, 64.0, 0.0]]
    result = vesko_core.vrp_qubo_terms(dist, 0.0, 1.0)
    # x(0, t) followed by x(1, t+1) costs d(0, 1); x(1, t) followed by x(0, t+1) costs d(1, 0).
    assert result[("x_0_0", "x_1_1")] == 2.0
    assert result[("x_0_1", "x_1_0")] == 8.0
    assert result[("x_0_0", "x_2_1")] == -4.0
    assert result[("x_0_0", "x_0_1")] == 0.0


def test_one_str_object_per_variable():
    result = vesko_core.vrp_qubo_terms(random_matrix(random.Random(5), 4), 1.0, 1.0)
    seen = {}
    for first, second in result:
        for name in (first, second):
            assert seen.setdefault(name, name) is name
        if first == second:
            assert first is second
    assert len(seen) == 16


@pytest.mark.parametrize(
    "dist",
    [
        [[0, 1], [1]],
        [[0, 1, 2], [1, 0, 2]],
        [[0, 1], [1, 0], [2, 2]],
        [[]],
        [[0, 1, 2], [1, 0, 2], [1, 1, 1, 0]],
    ],
)
def test_non_square_matrix_is_refused(dist):
    with pytest.raises(ValueError) as caught:
        vesko_core.vrp_qubo_terms(dist, 1.0, 1.0)
    assert str(caught.value) == "distance matrix must be square"


def test_result_beyond_physical_memory_is_memory_error():
    # About two billion keys: refused before anything is allocated.
    row = [1.0] * 1000
    with pytest.raises(MemoryError):
        vesko_core.vrp_qubo_terms([row] * 1000, 1.0, 1.0)


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (("ab", 1.0, 1.0), TypeError, "argument 'dist': a str is not accepted where a sequence is expected"),
        (([[0.0, "1"], [1.0, 0.0]], 1.0, 1.0), TypeError, None),
        (([[0.0]], "1", 1.0), TypeError, None),
        # Conversion of every argument comes before the squareness check.
        (([[0.0, 1.0]], 1.0, None), TypeError, None),
        (([[0.0]], 10**400, 1.0), OverflowError, None),
    ],
)
def test_conversion_errors(arguments, error, message):
    with pytest.raises(error) as caught:
        vesko_core.vrp_qubo_terms(*arguments)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message
