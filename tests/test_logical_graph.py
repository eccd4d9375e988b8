"""LogicalGraph, Variable, Interaction and IsingSimulator.solve_exact."""

import math
import random

import numpy as np
import pytest

import reference_ising as ref
from helpers import random_weight
from vesko.exceptions import SizeViolation
from vesko_core import sim

Interaction, IsingSimulator, LogicalGraph, Variable = sim.Interaction, sim.IsingSimulator, sim.LogicalGraph, sim.Variable


def graph_of(names, interactions):
    return LogicalGraph([Variable(n, "spin") for n in names], [Interaction(i, j, w) for i, j, w in interactions])


def solve(names, interactions):
    return IsingSimulator().solve_exact(graph_of(names, interactions))


# ---------------------------------------------------------------------------
# The records


def test_fields_read_and_write_by_name():
    v = Variable(name="a", domain="spin")
    v.name, v.domain = "b", "bit"
    assert (v.name, v.domain) == ("b", "bit")
    x = Interaction("a", "b", 2)
    assert (x.i, x.j, x.weight) == ("a", "b", 2.0) and type(x.weight) is float
    x.weight = True
    assert x.weight == 1.0
    g = LogicalGraph((v,), [x])
    assert [u.name for u in g.variables] == ["b"] and g.interactions[0].weight == 1.0


def test_graph_holds_copies():
    v = Variable("a", "spin")
    g = LogicalGraph([v], [])
    v.name = "changed"
    assert g.variables[0].name == "a"
    read = g.variables
    read.append(Variable("z", "spin"))
    read[0].name = "also changed"
    assert [u.name for u in g.variables] == ["a"]
    assert g.variables is not g.variables
    g.variables = [Variable("p", "s"), Variable("q", "s")]
    assert [u.name for u in g.variables] == ["p", "q"]


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: Variable(1, "s"), "argument 'name': 'int' object cannot be converted to 'PyString'"),
        (lambda: Interaction("a", "b", "w"), None),
        (lambda: LogicalGraph([1], []), "argument 'variables': 'int' object cannot be converted to 'Variable'"),
        (lambda: LogicalGraph([], [Variable("a", "s")]),
         "argument 'interactions': 'Variable' object cannot be converted to 'Interaction'"),
        (lambda: LogicalGraph({}, []), "argument 'variables': 'dict' object cannot be converted to 'Sequence'"),
        (lambda: IsingSimulator(1), "IsingSimulator.__new__() takes 0 positional arguments but 1 was given"),
        (lambda: IsingSimulator().solve_exact(1), "argument 'graph': 'int' object cannot be converted to 'LogicalGraph'"),
        (lambda: LogicalGraph([]), "LogicalGraph.__new__() missing 1 required positional argument: 'interactions'"),
    ],
)
def test_refused_arguments(make, message):
    with pytest.raises(TypeError) as caught:
        make()
    if message:
        assert str(caught.value) == message
    else:
        assert str(caught.value).startswith("argument 'weight': ")


def test_str_is_not_a_sequence_of_variables():
    with pytest.raises(TypeError, match="^argument 'variables': "):
        LogicalGraph("ab", [])


def test_attribute_assignment_and_deletion():
    v = Variable("a", "s")
    with pytest.raises(AttributeError) as caught:
        del v.name
    assert str(caught.value) == "can't delete attribute"
    with pytest.raises(TypeError) as caught:
        v.name = 3
    assert str(caught.value) == "argument 'name': 'int' object cannot be converted to 'PyString'"
    assert v.name == "a"
    with pytest.raises(AttributeError):
        v.other = 1
    with pytest.raises(TypeError):
        class Derived(LogicalGraph):  # noqa: F841 - the class statement itself must fail
            pass


def test_assignment_that_reads_the_graph_meanwhile_is_refused():
    g = graph_of(["a"], [])

    class Sneaky:
        def __len__(self):
            return 1

        def __getitem__(self, k):
            if k == 0:
                g.variables  # a read during the exclusive borrow of the assignment
                return Variable("x", "s")
            raise IndexError

    with pytest.raises(RuntimeError) as caught:
        g.variables = Sneaky()
    assert str(caught.value) == "Already mutably borrowed"
    assert [v.name for v in g.variables] == ["a"]


# ---------------------------------------------------------------------------
# The solver


@pytest.mark.parametrize(
    "names, interactions, expected",
    [
        ([], [("a", "b", 1.0)], []),
        (["a"], [("a", "a", 2.0)], [-1]),
        (["a"], [("a", "a", -2.0)], [1]),
        (["a", "b"], [("a", "b", 1.0)], [1, -1]),  # configurations 1 and 2 tie; 1 wins
        (["a", "b", "c"], [], [-1, -1, -1]),
        (["a", "b", "c"], [("a", "b", 0.0), ("c", "c", -0.0)], [-1, -1, -1]),
        (["a", "b", "c"], [("a", "a", -1.0)], [1, -1, -1]),  # b and c named by nothing
        (["a", "a"], [("a", "a", -1.0)], [-1, 1]),  # the later duplicate name wins
        (["a", "b"], [("a", "zz", -5.0), ("zz", "zz", -1.0), ("b", "b", -1.0)], [-1, 1]),
        (["a", "b"], [("a", "a", math.nan)], [-1, -1]),  # every energy NaN
        (["a", "b"], [("a", "a", math.inf), ("b", "b", -math.inf)], [-1, 1]),
        (["a", "A"], [("A", "A", -1.0)], [-1, 1]),  # names match exactly
        (["a\x00b", "a"], [("a", "a", -1.0)], [-1, 1]),  # the whole name counts, past a NUL too
        (["\u00e9", "e\u0301"], [("e\u0301", "e\u0301", -1.0)], [-1, 1]),  # no Unicode normalisation
    ],
)
def test_solve_exact_cases(names, interactions, expected):
    assert solve(names, interactions) == expected == ref.solve_exact(names, interactions)


def test_solve_exact_size_limit_comes_first():
    names = [f"v{k}" for k in range(21)]
    with pytest.raises(SizeViolation) as caught:
        solve(names, [("v0", "v1", 1.0)])
    assert caught.value.args == ("SizeViolation: N > 20 is not supported for exact solver",)


def test_twenty_variables_follow_their_fields():
    # Field -w on a variable pulls it to +1, +w to -1; couplings too weak to matter.
    names = [f"v{k}" for k in range(20)]
    want = [1 if (k * 7) % 3 else -1 for k in range(20)]
    fields = [(n, n, -float(s) * (1 + k)) for k, (n, s) in enumerate(zip(names, want))]
    couplings = [(names[k], names[(k * 5 + 3) % 20], 0.01) for k in range(20)]
    assert solve(names, fields + couplings) == want


@pytest.mark.parametrize("n", [1, 3, 5, 6, 8])
def test_solve_exact_matches_reference(rng, n):
    for _ in range(12):
        names = [rng.choice("abcdefghij") for _ in range(n)]  # duplicates on purpose
        pool = sorted(set(names)) + ["missing"]
        interactions = [
            (rng.choice(pool), rng.choice(pool), random_weight(rng, special=0.02))
            for _ in range(rng.randrange(0, 40))
        ]
        # Integer-valued weights make many exact ties.
        if rng.random() < 0.3:
            interactions = [(i, j, float(rng.randrange(-2, 3))) for i, j, _ in interactions]
        assert solve(names, interactions) == ref.solve_exact(names, interactions)


def test_long_interaction_lists_match_the_vectorised_sum():
    # Long interaction lists are enumerated in smaller chunks of configurations
    # (so that a chunk is short enough to poll for interrupts after it).
    rng = random.Random(12)
    names = [f"v{k}" for k in range(12)]
    interactions = [(rng.choice(names), rng.choice(names), float(rng.randrange(-3, 4))) for _ in range(1500)]
    configurations = np.arange(1 << 12)
    spins = {name: np.where((configurations >> k) & 1, 1.0, -1.0) for k, name in enumerate(names)}
    energies = np.zeros(1 << 12)
    for i, j, weight in interactions:
        energies = energies + (spins[i] * weight if i == j else spins[j] * (spins[i] * weight))
    best = int(np.argmin(energies))  # the first minimum, as the strict comparison keeps
    assert solve(names, interactions) == [1 if (best >> k) & 1 else -1 for k in range(12)]


def test_tie_beyond_the_first_chunk_keeps_the_lowest_configuration():
    # 13 variables: the field on v12 puts every optimum at configuration 4096 or
    # above, where v0 and v1 tie between 4097 and 4098; 4097 must win.
    names = [f"v{k}" for k in range(13)]
    interactions = [("v12", "v12", -1.0), ("v0", "v1", 1.0)]
    assert solve(names, interactions) == [1] + [-1] * 11 + [1]


@pytest.mark.parametrize("seed", range(3))
def test_several_chunks_of_configurations_match_reference(seed):
    rng = random.Random(seed)
    names = [f"v{rng.randrange(15)}" for _ in range(13)]  # some duplicates
    pool = sorted(set(names)) + ["missing"]
    # Integer weights give many equal energies spread over all chunks.
    interactions = [(rng.choice(pool), rng.choice(pool), float(rng.randrange(-2, 3))) for _ in range(24)]
    assert solve(names, interactions) == ref.solve_exact(names, interactions)
