"""Analog hardware compilation: calibration corrections, the neutral-atom grid and
drive schedule, and the photonic Arrazola-Bromley encoding, against the reference."""

import math

import pytest

import reference_analog as ref
import vesko_core
from helpers import float_bits, random_weight, same_floats

sim = vesko_core.sim
analog = vesko_core.analog


def graph_of(names, interactions=()):
    return sim.LogicalGraph([sim.Variable(name, "binary") for name in names],
                            [sim.Interaction(i, j, w) for i, j, w in interactions])


def coupling_bits(terms):
    return [(pair, float_bits(j)) for pair, j in terms]


# ---------------------------------------------------------------------------
# Calibration corrections

@pytest.mark.parametrize(
    ("detunings", "offsets", "expected"),
    [
        ([1.0, 2.0, 3.0], [(1, 0.5), (1, 0.25), (7, 9.0)], [1.0, 1.75, 3.0]),  # last offset wins, site 7 ignored
        ([], [(0, 1.0)], []),
        ([-0.0, 0.0], [], [-0.0, 0.0]),
        ([5.0], [(0, math.inf)], [-math.inf]),
        ([math.inf], [(0, math.inf)], [math.nan]),
    ],
)
def test_detuning_correction(detunings, offsets, expected):
    assert same_floats(vesko_core.apply_detuning_correction(detunings, offsets), expected)


@pytest.mark.parametrize(
    ("couplings", "errors", "expected"),
    [
        ([((0, 1), 2.0)], [((0, 1), 1.0)], [((0, 1), 1.0)]),
        ([((0, 1), 2.0)], [((1, 0), 1.0)], [((0, 1), 2.0)]),  # the reversed key is another key
        ([((0, 1), 2.0)], [((0, 1), -1.0)], [((0, 1), 200.0)]),  # floor 0.01
        ([((0, 1), 2.0)], [((0, 1), -5.0)], [((0, 1), 200.0)]),
        ([((0, 1), 2.0)], [((0, 1), math.nan)], [((0, 1), 200.0)]),
        ([((0, 1), 2.0)], [((0, 1), 3.0), ((0, 1), 0.0)], [((0, 1), 2.0)]),  # last error wins
        ([((2, 2), 1.0), ((2, 2), 4.0)], [((2, 2), 1.0)], [((2, 2), 0.5), ((2, 2), 2.0)]),  # both kept
        ([((2**64 - 1, 0), -0.0)], [], [((2**64 - 1, 0), -0.0)]),
    ],
)
def test_coupling_correction(couplings, errors, expected):
    assert coupling_bits(vesko_core.apply_coupling_correction(couplings, errors)) == coupling_bits(expected)


@pytest.mark.parametrize(
    ("frequency", "error", "expected"),
    [(10.0, 0.25, 8.0), (10.0, -1.0, 1000.0), (10.0, math.nan, 1000.0), (10.0, -math.inf, 1000.0),
     (10.0, math.inf, 0.0), (3, 0, 3.0),
     # 1.0 + error is rounded before the comparison with the floor.
     (1.0, -0.99, 1.0 / (1.0 - 0.99)), (1.0, -0.9900000000000001, 100.0)],
)
def test_rabi_correction(frequency, error, expected):
    assert float_bits(vesko_core.apply_rabi_correction(frequency, error)) == float_bits(expected)


def test_corrections_match_reference_on_random_input(rng):
    errors_near_floor = [-0.99, -0.99 - 1e-17, -0.9899999999999999, -0.9900000000000001, -1.0, 0.0]
    for _ in range(200):
        n = rng.randrange(0, 12)
        detunings = [random_weight(rng, 0.05) for _ in range(n)]
        offsets = [(rng.randrange(n + 3), random_weight(rng, 0.05)) for _ in range(rng.randrange(6))]
        assert same_floats(vesko_core.apply_detuning_correction(detunings, offsets),
                           ref.apply_detuning_correction(detunings, offsets))
        pairs = [(rng.randrange(4), rng.randrange(4)) for _ in range(8)]
        couplings = [(rng.choice(pairs), random_weight(rng, 0.05)) for _ in range(rng.randrange(8))]
        errors = [(rng.choice(pairs), rng.choice(errors_near_floor + [random_weight(rng, 0.1)]))
                  for _ in range(rng.randrange(8))]
        assert coupling_bits(vesko_core.apply_coupling_correction(couplings, errors)) == coupling_bits(
            ref.apply_coupling_correction(couplings, errors))
        frequency, error = random_weight(rng, 0.05), rng.choice(errors_near_floor + [random_weight(rng, 0.1)])
        assert float_bits(vesko_core.apply_rabi_correction(frequency, error)) == float_bits(
            ref.apply_rabi_correction(frequency, error))


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        (lambda: vesko_core.apply_detuning_correction([1.0], [[1, 0.5]]), TypeError,
         "argument 'offsets': 'list' object cannot be converted to 'PyTuple'"),
        (lambda: vesko_core.apply_detuning_correction([1.0], [(-1, 0.5)]), OverflowError, None),
        (lambda: vesko_core.apply_detuning_correction("12", []), TypeError,
         "argument 'detunings': a str is not accepted where a sequence is expected"),
        (lambda: vesko_core.apply_coupling_correction([((0, 1, 2), 1.0)], []), ValueError,
         "expected tuple of length 2, but got tuple of length 3"),
        (lambda: vesko_core.apply_coupling_correction([((0, 1), 1.0)], [([0, 1], 1.0)]), TypeError,
         "argument 'errors': 'list' object cannot be converted to 'PyTuple'"),
        (lambda: vesko_core.apply_rabi_correction(1.0, None), TypeError,
         "argument 'global_rabi_error': must be real number, not NoneType"),
        (lambda: vesko_core.apply_rabi_correction(rabi_frequency=1.0), TypeError,
         "apply_rabi_correction() missing 1 required positional argument: 'global_rabi_error'"),
    ],
)
def test_correction_argument_errors(call, error, message):
    with pytest.raises(error) as raised:
        call()
    if message is not None:
        assert str(raised.value) == message


# ---------------------------------------------------------------------------
# Neutral-atom compiler

def positions(coords):
    return [(c.x, c.y) for c in coords]


@pytest.mark.parametrize("n", [0, 1, 2, 4, 5, 10, 16, 17, 24, 25, 26, 99, 100, 101])
def test_grid_matches_reference_around_perfect_squares(n):
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph_of([f"v{k}" for k in range(n)]))
    assert positions(coords) == ref.grid_positions(n)


@pytest.mark.parametrize(
    ("n", "expected"),
    [
        (4, [(0.0, 0.0), (5.0, 0.0), (0.0, 5.0), (5.0, 5.0)]),
        (5, [(0.0, 0.0), (5.0, 0.0), (10.0, 0.0), (0.0, 5.0), (5.0, 5.0)]),  # side 3
        (17, [(0.0, 0.0), (5.0, 0.0), (10.0, 0.0), (15.0, 0.0), (20.0, 0.0)]),  # side 5, first row
    ],
)
def test_grid_examples(n, expected):
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph_of(["v"] * n))
    assert positions(coords)[: len(expected)] == expected


@pytest.mark.parametrize(("n", "last"), [(999_999, (4990.0, 4995.0)), (1_000_000, (4995.0, 4995.0)),
                                         (1_000_001, (5.0, 4995.0))])
def test_grid_side_for_a_million_atoms(n, last):
    # Sides 1000, 1000 and 1001: the square root must not round across the integer.
    variable = sim.Variable("x", "binary")
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(sim.LogicalGraph([variable] * n, []))
    assert len(coords) == n
    assert (coords[-1].x, coords[-1].y) == last


def test_grid_ignores_names_and_interactions():
    compiler = analog.NeutralAtomCompiler()
    plain = positions(compiler.map_to_spatial_geometry(graph_of(["a", "b", "c"])))
    busy = positions(compiler.map_to_spatial_geometry(graph_of(["a", "a", "zz"], [("a", "zz", 3.0), ("q", "q", 1.0)])))
    assert plain == busy == [(0.0, 0.0), (5.0, 0.0), (0.0, 5.0)]


def test_rydberg_controls():
    compiler = analog.NeutralAtomCompiler()
    graph = graph_of(["a", "b", "c"])
    coords = compiler.map_to_spatial_geometry(graph)
    controls = compiler.generate_rydberg_controls(graph, coords)
    assert controls.omega == [1.0] * 100 and controls.delta == [0.5] * 100
    assert positions(controls.atom_positions) == positions(coords)
    # The graph takes no part: an empty graph with the same coords gives the same schedule.
    empty = compiler.generate_rydberg_controls(graph=graph_of([]), coords=coords)
    assert (empty.omega, empty.delta, positions(empty.atom_positions)) == (
        controls.omega, controls.delta, positions(controls.atom_positions))
    nothing = compiler.generate_rydberg_controls(graph, [])
    assert (nothing.omega, nothing.delta, nothing.atom_positions) == ([1.0] * 100, [0.5] * 100, [])


def test_rydberg_parameters_record_reads_copies():
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph_of(["a", "b"]))
    record = analog.RydbergControlParameters([1.0, 2.0], (3,), coords)  # lengths need not agree
    omega = record.omega
    omega.append(9.0)
    atoms = record.atom_positions
    atoms.pop()
    assert record.omega == [1.0, 2.0] and record.delta == [3.0]
    assert positions(record.atom_positions) == [(0.0, 0.0), (5.0, 0.0)]
    assert record.atom_positions[0] is not record.atom_positions[0]
    with pytest.raises(AttributeError):
        record.omega = []


@pytest.mark.parametrize(
    ("call", "message"),
    [
        (lambda c: c.generate_rydberg_controls(graph_of([]), [(0.0, 0.0)]),
         "argument 'coords': 'tuple' object cannot be converted to 'SpatialCoordinates'"),
        (lambda c: c.map_to_spatial_geometry(3), "argument 'graph': 'int' object cannot be converted to 'LogicalGraph'"),
        (lambda c: c.generate_rydberg_controls([], []),
         "argument 'graph': 'list' object cannot be converted to 'LogicalGraph'"),
        (lambda c: c.map_to_spatial_geometry(), "NeutralAtomCompiler.map_to_spatial_geometry() missing 1 required "
                                                "positional argument: 'graph'"),
        (lambda c: analog.RydbergControlParameters([], [], [None]),
         "argument 'atom_positions': 'NoneType' object cannot be converted to 'SpatialCoordinates'"),
        (lambda c: analog.NeutralAtomCompiler(1), "NeutralAtomCompiler.__new__() takes 0 positional arguments but 1 was given"),
    ],
)
def test_neutral_atom_argument_errors(call, message):
    with pytest.raises(TypeError) as raised:
        call(analog.NeutralAtomCompiler())
    assert str(raised.value) == message


# ---------------------------------------------------------------------------
# Photonic compiler

def encode(names, interactions):
    encoding = analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph_of(names, interactions))
    return encoding.adjacency_matrix, encoding.phases


@pytest.mark.parametrize(
    ("names", "interactions", "matrix", "phases"),
    [
        ([], [("a", "a", 1.0)], [], []),
        ("abc", [("a", "c", 2.5)], [[0, 0, 2.5], [0, 0, 0], [2.5, 0, 0]], [0, 0, 0]),
        ("abc", [("b", "b", 1.0)], [[0] * 3] * 3, [0, math.pi / 4, 0]),
        ("ab", [("a", "b", 1.0), ("b", "a", 3.0)], [[0, 3.0], [3.0, 0]], [0, 0]),  # overwritten, not summed
        ("ab", [("a", "x", 1.0), ("x", "x", 2.0)], [[0, 0], [0, 0]], [0, 0]),  # unknown names skipped
        (["a", "a", "b"], [("a", "b", 4.0), ("a", "a", -1.0)],  # a repeated name means its last variable
         [[0, 0, 0], [0, 0, 4.0], [0, 4.0, 0]], [0, -math.pi / 4, 0]),
        ("a", [("a", "a", 1.0), ("a", "a", 0.0)], [[0]], [0.0]),  # the last self-loop wins
    ],
)
def test_encoding_examples(names, interactions, matrix, phases):
    assert encode(list(names), interactions) == (matrix, phases)


def test_encoding_matches_reference_on_random_graphs(rng):
    for _ in range(100):
        pool = ["a", "b", "c", "d", "e", "a\u0301", ""]
        names = [rng.choice(pool) for _ in range(rng.randrange(0, 7))]
        interactions = [(rng.choice(pool + ["zz"]), rng.choice(pool), random_weight(rng, 0.1))
                        for _ in range(rng.randrange(0, 12))]
        matrix, phases = encode(names, interactions)
        expected_matrix, expected_phases = ref.arrazola_bromley_encoding(names, interactions)
        assert len(matrix) == len(expected_matrix)
        assert all(same_floats(row, expected) for row, expected in zip(matrix, expected_matrix))
        assert same_floats(phases, expected_phases)


def test_gbs_parameters_record():
    record = analog.PhotonicGBSParameters(adjacency_matrix=[[1, 2], [3]], phases=range(3))  # nothing is validated
    rows = record.adjacency_matrix
    rows[0][0] = 7.0
    assert record.adjacency_matrix == [[1.0, 2.0], [3.0]] and record.phases == [0.0, 1.0, 2.0]
    with pytest.raises(TypeError) as raised:
        analog.PhotonicGBSParameters([1.0], [])
    assert str(raised.value) == "argument 'adjacency_matrix': 'float' object cannot be converted to 'Sequence'"


def test_encoding_too_large_for_memory_is_a_memory_error():
    graph = sim.LogicalGraph([sim.Variable("x", "binary")] * 200_000, [])
    with pytest.raises(MemoryError) as raised:
        analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph)
    assert str(raised.value) == ("cannot allocate the 200000 x 200000 adjacency matrix: "
                                 "it needs more memory than is available to the process")


@pytest.mark.parametrize(
    ("method", "signature"),
    [
        (analog.NeutralAtomCompiler.map_to_spatial_geometry, "($self, graph)"),
        (analog.NeutralAtomCompiler.generate_rydberg_controls, "($self, graph, coords)"),
        (analog.PhotonicCompiler.build_arrazola_bromley_encoding, "($self, graph)"),
    ],
)
def test_compiler_methods_carry_only_their_signature(method, signature):
    assert method.__text_signature__ == signature
    assert method.__doc__ is None
