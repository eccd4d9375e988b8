"""stoer_wagner_bisect: exact cuts and sides against the pure-Python reference,
cut weights against networkx as an independent peer, and its errors."""

import math
import random
import re

import networkx as nx
import pytest
import vesko_core
from reference_graph_partition import ReferenceFault
from reference_graph_partition import stoer_wagner_bisect as reference_bisect

EIGHT_NODES = [
    (0, 1, 2), (0, 4, 3), (1, 2, 3), (1, 4, 2), (1, 5, 2), (2, 3, 4),
    (2, 6, 2), (3, 6, 2), (3, 7, 2), (4, 5, 3), (5, 6, 1), (6, 7, 3),
]


def exact(result):
    cut, side = result
    return (cut.hex(), side)


@pytest.mark.parametrize(
    "edges, n_nodes, expected",
    [
        ([], 2, (0.0, [1])),
        ([], 4, (0.0, [3])),
        ([(0, 1, 2.5)], 2, (2.5, [1])),
        ([(0, 1, 1.0), (0, 1, 2.0)], 2, (3.0, [1])),
        ([(0, 0, 7.0), (0, 1, 1.0)], 2, (1.0, [1])),
        ([(0, 1, 1.0), (1, 2, 1.0), (2, 0, 1.0)], 3, (2.0, [2])),
        ([(0, 1, 5.0), (2, 3, 5.0), (1, 2, 1.0)], 4, (1.0, [2, 3])),
        # The first phase's cut 5.0 gives way to 3.0; the side keeps group order.
        ([(2, 1, 5.0), (2, 0, 3.0)], 3, (3.0, [2, 1])),
        (EIGHT_NODES, 8, (4.0, [2, 3, 6, 7])),
        ([(0, 1, 1.0)], 3, (0.0, [2])),
        # Self-loops are never read, whatever their weight.
        ([(0, 0, math.nan), (1, 1, -math.inf), (0, 1, 1.0)], 2, (1.0, [1])),
        # Negative weights are used as given.
        ([(0, 1, -1.0), (1, 2, 2.0)], 3, (-1.0, [2, 1])),
    ],
)
def test_documented_cases(edges, n_nodes, expected):
    assert exact(vesko_core.stoer_wagner_bisect(edges, n_nodes)) == exact(expected)
    assert exact(reference_bisect(edges, n_nodes)) == exact(expected)


def random_graph(rng, n, density, weight):
    edges = []
    for i in range(n):
        for j in range(i + 1, n):
            if rng.random() < density:
                edges.append((i, j, weight()) if rng.random() < 0.5 else (j, i, weight()))
    rng.shuffle(edges)
    return edges


WEIGHTS = {
    "uniform": lambda rng: rng.random(),
    # Small integers make equal connection weights and equal cuts common, so the
    # tie-breaks (lowest index, earliest phase) decide the result.
    "small integers": lambda rng: float(rng.randint(0, 3)),
    "wide range": lambda rng: rng.random() * 10.0 ** rng.randint(-8, 8),
}


def random_graphs(kind, n):
    """Graphs of three densities; in each, parallel entries add up and one repeats
    an edge the other way round."""
    rng = random.Random(f"{kind}-{n}")
    for density in (0.15, 0.5, 1.0):
        edges = random_graph(rng, n, density, lambda: WEIGHTS[kind](rng))
        if edges:
            edges.append(edges[0])
            i, j, w = edges[-1]
            edges.append((j, i, w / 3))
        yield edges


SIZES = [2, 3, 5, 9, 17, 33, 70, 130]


@pytest.mark.parametrize("kind", WEIGHTS)
@pytest.mark.parametrize("n", SIZES)
def test_random_graphs_match_reference(kind, n):
    for edges in random_graphs(kind, n):
        result = vesko_core.stoer_wagner_bisect(edges, n)
        assert exact(result) == exact(reference_bisect(edges, n))
        cut, side = result
        assert 0 < len(side) < n and len(set(side)) == len(side) and all(0 <= v < n for v in side)
        # The reported side really has that cut weight.
        side_set = set(side)
        crossing = math.fsum(w for i, j, w in edges if (i in side_set) != (j in side_set))
        assert cut == pytest.approx(crossing, rel=1e-9, abs=1e-12)


@pytest.mark.same_on_every_build
@pytest.mark.parametrize("kind", WEIGHTS)
@pytest.mark.parametrize("n", SIZES)
def test_random_graphs_cut_as_networkx_does(kind, n):
    for edges in random_graphs(kind, n):
        cut, _ = vesko_core.stoer_wagner_bisect(edges, n)
        graph = nx.Graph()
        graph.add_nodes_from(range(n))
        for i, j, w in edges:
            if graph.has_edge(i, j):
                graph[i][j]["weight"] += w
            else:
                graph.add_edge(i, j, weight=w)
        if nx.is_connected(graph):
            peer_cut, _ = nx.stoer_wagner(graph)
            assert cut == pytest.approx(peer_cut, rel=1e-9, abs=1e-12)
        else:
            assert cut == 0.0


def test_infinite_weights_match_reference():
    rng = random.Random(11)
    for _ in range(20):
        n = rng.randint(2, 8)
        edges = random_graph(rng, n, 0.6, lambda: rng.choice([1.0, 2.0, math.inf]))
        try:
            expected = exact(reference_bisect(edges, n))
        except ValueError as error:
            with pytest.raises(ValueError, match=f"^{error}$"):
                vesko_core.stoer_wagner_bisect(edges, n)
        else:
            assert exact(vesko_core.stoer_wagner_bisect(edges, n)) == expected


@pytest.mark.parametrize(
    "edges, n_nodes, message",
    [
        ([], 0, "n_nodes must be >= 2 to bisect"),
        ([(0, 9, 1.0)], 1, "n_nodes must be >= 2 to bisect"),
        ([(0, 1, math.inf)], 2, "no cut found"),
        ([(0, 1, 1.0), (1, 2, math.nan)], 3,
         "edge weights must not be NaN or -inf, but edge 1 (1, 2) has weight nan"),
        ([(2, 0, -math.inf)], 3, "edge weights must not be NaN or -inf, but edge 0 (2, 0) has weight -inf"),
    ],
)
def test_value_errors(edges, n_nodes, message):
    with pytest.raises(ValueError) as caught:
        vesko_core.stoer_wagner_bisect(edges, n_nodes)
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "edges, message",
    [
        ([(0, 5, 1.0)], "index out of bounds: the len is 3 but the index is 5"),
        ([(0, 1, 1.0), (7, 5, 1.0)], "index out of bounds: the len is 3 but the index is 7"),
        # Endpoints are checked for every edge before any weight.
        ([(0, 1, math.nan), (1, 3, 1.0)], "index out of bounds: the len is 3 but the index is 3"),
        # Finite weights whose sums reach -inf still leave a phase without a choice.
        ([(0, 1, -1e308), (0, 2, -1e308), (1, 2, -1e308)], "a candidate remains while n_in_a < active_count"),
    ],
)
def test_internal_faults_match_reference(edges, message):
    with pytest.raises(BaseException) as caught:
        vesko_core.stoer_wagner_bisect(edges, 3)
    assert type(caught.value).__qualname__ == "InternalError"
    assert not isinstance(caught.value, Exception)
    assert caught.value.args == (message,)
    with pytest.raises(ReferenceFault, match=f"^{re.escape(message)}$"):
        reference_bisect(edges, 3)


@pytest.mark.parametrize("n_nodes", [10**6, 10**7, 2**32, 2**40, 2**64 - 1])
def test_unallocatable_matrix_is_memory_error(n_nodes):
    with pytest.raises(MemoryError):
        vesko_core.stoer_wagner_bisect([(0, 1, 1.0)], n_nodes)


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (("01", 2), TypeError, "argument 'edges': a str is not accepted where a sequence is expected"),
        (([(0, 1)], 2), ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (([[0, 1, 1.0]], 2), TypeError, "argument 'edges': 'list' object cannot be converted to 'PyTuple'"),
        (([(0, 1, "1")], 2), TypeError, None),
        (([(-1, 1, 1.0)], 2), OverflowError, None),
        (([], 2.0), TypeError, None),
    ],
)
def test_conversion_errors(arguments, error, message):
    with pytest.raises(error) as caught:
        vesko_core.stoer_wagner_bisect(*arguments)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message
