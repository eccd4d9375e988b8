"""Error correction: surface-code patches, the lookup decoder table, the exact
logical failure rate, patch selection and circuit remapping, compared with the
pure-Python reference in reference_ecc.py."""

import math
import os
import random

import numpy as np
import pytest
import reference_ecc as ref
from vesko.exceptions import SizeViolation

import vesko_core
from vesko_core import ecc

D3_Z = [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]

WORKED_PATCHES = {
    2: ([[0, 2], [1, 3]], [[0, 2, 1, 3]]),
    3: ([[0, 3], [1, 4, 2, 5], [3, 6, 4, 7], [5, 8]], D3_Z),
    4: (
        [[0, 4], [1, 5, 2, 6], [3, 7], [4, 8, 5, 9], [6, 10, 7, 11], [8, 12], [9, 13, 10, 14], [11, 15]],
        [[1, 2], [0, 4, 1, 5], [2, 6, 3, 7], [5, 9, 6, 10], [8, 12, 9, 13], [10, 14, 11, 15], [13, 14]],
    ),
    5: (
        [[0, 5], [1, 6, 2, 7], [3, 8, 4, 9], [5, 10, 6, 11], [7, 12, 8, 13], [9, 14], [10, 15],
         [11, 16, 12, 17], [13, 18, 14, 19], [15, 20, 16, 21], [17, 22, 18, 23], [19, 24]],
        [[1, 2], [3, 4], [0, 5, 1, 6], [2, 7, 3, 8], [6, 11, 7, 12], [8, 13, 9, 14], [10, 15, 11, 16],
         [12, 17, 13, 18], [16, 21, 17, 22], [18, 23, 19, 24], [20, 21], [22, 23]],
    ),
}


def bits_of(value, count):
    return [(value >> k) & 1 for k in range(count)]


def random_stabilizers(rng, n, m):
    """Supports of 0 to 4 indices, repeats allowed, so that sets are often dependent."""
    return [[rng.randrange(n) for _ in range(rng.randrange(5))] if n else [] for _ in range(m)]


# ---------------------------------------------------------------------------
# build_surface_code


@pytest.mark.parametrize("d", sorted(WORKED_PATCHES))
def test_worked_patches(d):
    patch = ecc.build_surface_code(d)
    assert (patch.x_stabilizers, patch.z_stabilizers) == WORKED_PATCHES[d]
    assert patch.distance == d
    assert repr(patch) == f"SurfaceCodePatch(distance={d}, data_qubits={d * d})"


def test_default_patch_is_distance_three():
    patch = ecc.build_surface_code()
    assert repr(patch) == "SurfaceCodePatch(distance=3, data_qubits=9)"
    assert patch.logical_x == [0, 1, 2]
    assert patch.logical_z == [0, 3, 6]
    assert patch.data_qubits == list(range(9))
    assert patch.z_stabilizers == D3_Z
    assert ecc.build_surface_code(distance=3).x_stabilizers == patch.x_stabilizers


@pytest.mark.parametrize("d", range(0, 14))
def test_patches_match_reference(d):
    patch = ecc.build_surface_code(d)
    record = (patch.x_stabilizers, patch.z_stabilizers, patch.logical_x, patch.logical_z, patch.data_qubits)
    assert record == ref.build_surface_code(d)
    if d >= 2:
        half = d * d // 2
        expected = (half, half) if d % 2 else (half, half - 1)
        assert (len(patch.x_stabilizers), len(patch.z_stabilizers)) == expected


def stim_rotated_patch(d):
    """(X supports, Z supports, logical Z) of stim's own rotated surface code of
    distance d, as sets of our data-qubit indices: data qubit (x, y) at odd
    coordinates is row (y - 1) / 2, column (x - 1) / 2; a measure qubit's
    support is the data qubits it meets in CX gates, X type when it is put
    through H."""
    stim = pytest.importorskip("stim")
    circuit = stim.Circuit.generated("surface_code:rotated_memory_z", distance=d, rounds=1)
    coords = circuit.get_final_qubit_coordinates()
    index = {q: int((y - 1) // 2) * d + int((x - 1) // 2) for q, (x, y) in coords.items() if x % 2 == 1}
    x_type, support = set(), {}
    for instruction in circuit.flattened():
        targets = [t.value for t in instruction.targets_copy()]
        if instruction.name == "H":
            x_type.update(targets)
        elif instruction.name == "CX":
            for a, b in zip(targets[::2], targets[1::2]):
                measure, data = (a, b) if a not in index else (b, a)
                support.setdefault(measure, set()).add(index[data])
    x_supports = {frozenset(s) for q, s in support.items() if q in x_type}
    z_supports = {frozenset(s) for q, s in support.items() if q not in x_type}
    operations = circuit.flattened()
    observable = operations[-1]  # OBSERVABLE_INCLUDE over records of the final data measurement
    assert observable.name == "OBSERVABLE_INCLUDE"
    final = [op for op in operations if op.name == "M"][-1]
    measured = [t.value for t in final.targets_copy()]
    logical = frozenset(index[measured[t.value]] for t in observable.targets_copy())
    return x_supports, z_supports, logical


def square_symmetries(d):
    """The eight maps of the d x d grid onto itself, as index permutations."""
    maps = []
    for transpose in (False, True):
        for flip_rows in (False, True):
            for flip_cols in (False, True):
                def move(k, t=transpose, fr=flip_rows, fc=flip_cols):
                    r, c = divmod(k, d)
                    r, c = (c, r) if t else (r, c)
                    return (d - 1 - r if fr else r) * d + (d - 1 - c if fc else c)
                maps.append(move)
    return maps


@pytest.mark.parametrize("d", range(2, 10))
def test_patches_match_stims_rotated_surface_code(d):
    # An independent construction: the same code up to a symmetry of the square,
    # and our logical Z, moved the same way, is stim's observable.
    x_stim, z_stim, logical_stim = stim_rotated_patch(d)
    patch = ecc.build_surface_code(d)
    ours = ([frozenset(s) for s in patch.x_stabilizers], [frozenset(s) for s in patch.z_stabilizers])
    assert len(ours[0]) == len(set(ours[0])) and len(ours[1]) == len(set(ours[1]))
    matches = []
    for move in square_symmetries(d):
        x_moved = {frozenset(map(move, s)) for s in ours[0]}
        z_moved = {frozenset(map(move, s)) for s in ours[1]}
        if (x_moved, z_moved) == (x_stim, z_stim):
            matches.append(frozenset(map(move, patch.logical_z)))
    assert matches, f"distance {d}: no symmetry of the square maps our patch onto stim's"
    assert logical_stim in matches


@pytest.mark.parametrize(
    "d, logical, text",
    [(0, [], "SurfaceCodePatch(distance=0, data_qubits=0)"), (1, [0], "SurfaceCodePatch(distance=1, data_qubits=1)")],
)
def test_degenerate_distances(d, logical, text):
    patch = ecc.build_surface_code(d)
    assert patch.x_stabilizers == [] and patch.z_stabilizers == []
    assert patch.logical_x == logical and patch.logical_z == logical and patch.data_qubits == logical
    assert repr(patch) == text


def test_patch_reads_are_fresh_copies_and_read_only():
    patch = ecc.build_surface_code(3)
    first, second = patch.x_stabilizers, patch.x_stabilizers
    assert first == second and first is not second and first[0] is not second[0]
    first[0].append(99)
    first.append([1])
    patch.logical_z.clear()
    assert patch.x_stabilizers == WORKED_PATCHES[3][0]
    assert patch.logical_z == [0, 3, 6]
    with pytest.raises(AttributeError):
        patch.distance = 5
    with pytest.raises(AttributeError):
        patch.other = 1
    with pytest.raises(TypeError) as info:
        ecc.SurfaceCodePatch()
    assert str(info.value) == "No constructor defined for SurfaceCodePatch"


@pytest.mark.parametrize(
    "args, error, message",
    [
        ((None,), TypeError, None),
        ((2.0,), TypeError, None),
        ((-1,), OverflowError, None),
        ((3, 4), TypeError, "build_surface_code() takes from 0 to 1 positional arguments but 2 were given"),
    ],
)
def test_surface_code_refused_arguments(args, error, message):
    with pytest.raises(error) as info:
        ecc.build_surface_code(*args)
    if message is not None:
        assert str(info.value) == message
    elif error is TypeError:
        assert str(info.value).startswith("argument 'distance': ")


@pytest.mark.parametrize("d", [2**30, 2**32 - 1, 2**32, 2**33 + 7, 2**64 - 1])
def test_huge_distance_is_a_memory_error(d):
    # d*d either wraps around 64 bits or cannot be allocated: an exception, never an abort.
    with pytest.raises(MemoryError):
        ecc.build_surface_code(d)


# ---------------------------------------------------------------------------
# build_ecc_lookup_table

D3_TABLE = [
    ([0, 0, 0, 0], []), ([1, 0, 0, 0], [2]), ([0, 1, 0, 0], [3]), ([1, 1, 0, 0], [1]),
    ([0, 0, 1, 0], [8]), ([1, 0, 1, 0], [2, 8]), ([0, 1, 1, 0], [4]), ([1, 1, 1, 0], [2, 4]),
    ([0, 0, 0, 1], [6]), ([1, 0, 0, 1], [2, 6]), ([0, 1, 0, 1], [4, 7]), ([1, 1, 0, 1], [1, 6]),
    ([0, 0, 1, 1], [7]), ([1, 0, 1, 1], [2, 7]), ([0, 1, 1, 1], [4, 6]), ([1, 1, 1, 1], [1, 7]),
]


def test_distance_three_table():
    table = vesko_core.build_ecc_lookup_table(9, D3_Z)
    expected = [(syndrome, [int(j in support) for j in range(9)]) for syndrome, support in D3_TABLE]
    assert table == expected
    assert all(type(row) is tuple for row in table)
    assert table == ref.build_ecc_lookup_table(9, D3_Z)


@pytest.mark.parametrize(
    "n, stabilizers, expected",
    [
        (0, [], [([], [])]),
        (0, [[]], [([0], [])]),
        (2, [], [([], [0, 0])]),
        (3, [[0, 1], [1, 2]], [([0, 0], [0, 0, 0]), ([1, 0], [1, 0, 0]), ([0, 1], [0, 0, 1]), ([1, 1], [0, 1, 0])]),
        # a repeated index sets its bit once
        (2, [[0, 0]], [([0], [0, 0]), ([1], [1, 0])]),
        # identical stabilizers: syndromes 01 and 10 are never produced
        (2, [[0, 1], [1, 0]], [([0, 0], [0, 0]), ([1, 1], [0, 1])]),
        # weight-1 ties favour the higher qubit index
        (3, [[0, 1, 2]], [([0], [0, 0, 0]), ([1], [0, 0, 1])]),
    ],
)
def test_small_tables(n, stabilizers, expected):
    assert vesko_core.build_ecc_lookup_table(n, stabilizers) == expected
    assert ref.build_ecc_lookup_table(n, stabilizers) == expected


@pytest.mark.parametrize("seed", range(40))
def test_random_tables_match_reference(seed):
    rng = random.Random(seed)
    n = rng.randrange(0, 11)
    m = rng.choice([0, 1, 2, rng.randrange(0, 12), 32])
    stabilizers = random_stabilizers(rng, n, m)
    assert vesko_core.build_ecc_lookup_table(n, stabilizers) == ref.build_ecc_lookup_table(n, stabilizers)


def test_high_syndrome_bits_stay_in_ascending_order():
    # Thirty-two stabilizers over few qubits: the realizable syndromes are scattered
    # over 32 bits, and only the top stabilizers distinguish some of them.
    rng = random.Random(7)
    stabilizers = [[] for _ in range(26)] + [[q] for q in range(6)]
    rng.shuffle(stabilizers)
    table = vesko_core.build_ecc_lookup_table(6, stabilizers)
    assert len(table) == 64
    assert table == ref.build_ecc_lookup_table(6, stabilizers)
    values = [sum(bit << k for k, bit in enumerate(syndrome)) for syndrome, _ in table]
    assert values == sorted(values)


@pytest.mark.parametrize(
    "n, stabilizers, error, message",
    [
        (27, [[99]], SizeViolation, "SizeViolation: lookup decoding requires n_data <= 26"),
        (27, [[0]] * 33, SizeViolation, "SizeViolation: lookup decoding requires n_data <= 26"),
        (26, [[0]] * 33, SizeViolation, "SizeViolation: lookup decoding requires at most 32 Z-stabilizers"),
        (9, [[0, 3], [8, 9, 10]], ValueError, "stabilizer references data qubit 9 but n_data is 9"),
        (0, [[0]], ValueError, "stabilizer references data qubit 0 but n_data is 0"),
        (4, [[2**64 - 1]], ValueError, "stabilizer references data qubit 18446744073709551615 but n_data is 4"),
    ],
)
def test_table_refusals(n, stabilizers, error, message):
    for call in (
        lambda: vesko_core.build_ecc_lookup_table(n, stabilizers),
        lambda: vesko_core.logical_failure_probability(n, stabilizers, [n + 5], 0.1),
    ):
        with pytest.raises(error) as info:
            call()
        assert type(info.value) is error
        assert info.value.args == (message,)


@pytest.mark.parametrize(
    "args, message",
    [
        ((9, "ab"), "argument 'z_stabilizers': a str is not accepted where a sequence is expected"),
        ((9, ["ab"]), "argument 'z_stabilizers': a str is not accepted where a sequence is expected"),
        ((9, {0: [1]}), "argument 'z_stabilizers': 'dict' object cannot be converted to 'Sequence'"),
    ],
)
def test_table_conversion_errors(args, message):
    with pytest.raises(TypeError) as info:
        vesko_core.build_ecc_lookup_table(*args)
    assert str(info.value) == message


def test_table_size_conversion_names_the_argument():
    with pytest.raises(TypeError) as info:
        vesko_core.build_ecc_lookup_table(1.0, [])
    # the index protocol's own text follows the argument name
    assert str(info.value).startswith("argument 'n_data': ")


def test_wide_syndromes_are_stored_per_realizable_syndrome():
    # 32 stabilizers span 2**32 syndrome values, of which 2**20 are realizable: a
    # table with a slot per syndrome value could not be allocated. Each one-qubit
    # stabilizer flags its qubit, so every error is corrected exactly.
    stabilizers = [[q] for q in range(20)] + [[0, 1]] * 12
    assert vesko_core.logical_failure_probability(20, stabilizers, [0], 0.3) == 0.0
    stabilizers = [[q] for q in range(8)] + [[q, q + 1] for q in range(7)] * 3 + [[0, 7, 3]] * 3
    table = vesko_core.build_ecc_lookup_table(8, stabilizers)
    assert len(table) == 256 and table == ref.build_ecc_lookup_table(8, stabilizers)


def test_table_larger_than_memory_is_a_memory_error():
    # 26 independent stabilizers make all 2**26 syndromes realizable: a legal call
    # whose result (a tuple and two 26-entry lists per row) needs about 40 GB. It
    # must be refused as a whole, not built object by object until the process is
    # killed.
    rows, row_bytes = 2**26, 8 + 56 + 2 * 56 + 8 * 52
    if os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") >= rows * row_bytes:
        pytest.skip("this machine could hold the whole table")
    with pytest.raises(MemoryError):
        vesko_core.build_ecc_lookup_table(26, [[q] for q in range(26)])


# ---------------------------------------------------------------------------
# logical_failure_probability


def same_float(a, b):
    return a.hex() == b.hex() if not (math.isnan(a) or math.isnan(b)) else math.isnan(a) and math.isnan(b)


@pytest.mark.parametrize("p, expected", [(0.0, 0.0), (1.0, 1.0), (0.5, 0.5)])
def test_distance_three_exact_points(p, expected):
    assert vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], p) == expected


@pytest.mark.parametrize("p", [0.0, 1e-3, 0.01, 0.1, 0.3, 0.5, 0.9, 1.0, -0.25, 1.5, 7.0, math.inf, -math.inf, math.nan])
def test_distance_three_matches_reference_bit_for_bit(p):
    got = vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], p)
    assert same_float(got, ref.logical_failure_probability(9, D3_Z, [0, 3, 6], p))


def test_distance_three_values_and_quadratic_growth():
    assert vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], 0.01) == pytest.approx(0.00173, rel=1e-3)
    assert vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], 0.1) == pytest.approx(0.1197, rel=1e-3)
    # every single-qubit error is corrected: the rate falls as p squared
    small = [vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], p) for p in (1e-4, 1e-5)]
    assert small[0] / small[1] == pytest.approx(100, rel=1e-3)


def test_distance_four_matches_reference():
    patch = ecc.build_surface_code(4)
    table = vesko_core.build_ecc_lookup_table(16, patch.z_stabilizers)
    assert table == ref.build_ecc_lookup_table(16, patch.z_stabilizers)
    got = vesko_core.logical_failure_probability(16, patch.z_stabilizers, patch.logical_z, 0.07)
    assert got.hex() == ref.logical_failure_probability(16, patch.z_stabilizers, patch.logical_z, 0.07).hex()


@pytest.mark.parametrize("seed", range(40))
def test_random_patches_match_reference(seed):
    rng = random.Random(1000 + seed)
    n = rng.randrange(0, 12)
    m = rng.choice([0, 1, rng.randrange(0, 12), 32])
    stabilizers = random_stabilizers(rng, n, m)
    logical_z = [rng.randrange(n) for _ in range(rng.randrange(4))] if n else []
    p = rng.choice([rng.random(), rng.random() * 1e-3, 0.5])
    got = vesko_core.logical_failure_probability(n, stabilizers, logical_z, p)
    assert got.hex() == ref.logical_failure_probability(n, stabilizers, logical_z, p).hex()


@pytest.mark.parametrize(
    "n, stabilizers, logical_z, p, expected",
    [
        (9, D3_Z, [], 0.3, 0.0),
        (0, [], [], 0.3, 0.0),
        (1, [], [0], 0.25, 0.25),
        (1, [], [0, 0], 0.25, 0.25),  # a repeated index sets its bit once
        (9, D3_Z, [], math.nan, 0.0),  # nothing fails, so a NaN rate adds nothing
    ],
)
def test_failure_edge_cases(n, stabilizers, logical_z, p, expected):
    got = vesko_core.logical_failure_probability(n, stabilizers, logical_z, p)
    assert got.hex() == expected.hex()


def _parities(values, masks):
    """Per value, the syndrome over `masks` (bit k: parity of value & masks[k])."""
    syndromes = np.zeros_like(values)
    for k, mask in enumerate(masks):
        overlap = values & mask
        parity = np.zeros_like(values)
        for bit in range(int(mask).bit_length()):
            parity ^= (overlap >> bit) & 1
        syndromes |= parity << k
    return syndromes


def _popcounts(values, n):
    return sum((values >> bit) & 1 for bit in range(n))


def vectorised_failure(n, stabilizers, logical_z, p):
    """The table and the failure sum as in reference_ecc, over all 2**n patterns at
    once with numpy (still added one pattern at a time, in ascending order)."""
    masks = [sum(1 << q for q in set(support)) for support in stabilizers]
    counters = np.arange(1 << n, dtype=np.int64)
    errors = sum(((counters >> (n - 1 - j)) & 1) << j for j in range(n))
    # First pattern of least weight per syndrome, in counter order.
    order = np.lexsort((counters, _popcounts(errors, n)))
    syndromes, first = np.unique(_parities(errors, masks)[order], return_index=True)
    corrections = errors[order][first]
    patterns = counters
    residual = patterns ^ corrections[np.searchsorted(syndromes, _parities(patterns, masks))]
    logical = sum(1 << q for q in set(logical_z))
    fails = _parities(residual, [logical]) == 1
    weight_probability = [ref.c_pow(1.0 - p, float(n - w)) * ref.c_pow(p, float(w)) for w in range(n + 1)]
    total = 0.0
    for w in _popcounts(patterns[fails], n).tolist():
        total += weight_probability[w]
    return total


@pytest.mark.parametrize("n, m, seed", [(17, 9, 1), (19, 12, 2), (20, 6, 3)])
def test_larger_patches_match_reference(n, m, seed):
    # Beyond the sizes the pure-Python reference can enumerate quickly: corrections
    # of higher weight, and pattern halves of several hundred entries.
    rng = random.Random(seed)
    stabilizers = [[rng.randrange(n) for _ in range(rng.randrange(2, 7))] for _ in range(m)]
    logical_z = [rng.randrange(n) for _ in range(5)]
    p = rng.uniform(0.02, 0.3)
    got = vesko_core.logical_failure_probability(n, stabilizers, logical_z, p)
    expected = vectorised_failure(n, stabilizers, logical_z, p)
    assert expected > 0.0
    assert got.hex() == expected.hex()


def test_nan_rate_gives_nan_when_a_pattern_fails():
    assert math.isnan(vesko_core.logical_failure_probability(9, D3_Z, [0, 3, 6], math.nan))


def test_logical_z_checked_after_stabilizers():
    with pytest.raises(ValueError) as info:
        vesko_core.logical_failure_probability(9, D3_Z, [0, 9], 0.1)
    assert info.value.args == ("logical_z references data qubit 9 but n_data is 9",)
    with pytest.raises(ValueError) as info:
        vesko_core.logical_failure_probability(9, [[9]], [9], 0.1)
    assert info.value.args == ("stabilizer references data qubit 9 but n_data is 9",)


def test_failure_conversion_errors_name_the_argument():
    with pytest.raises(TypeError) as info:
        vesko_core.logical_failure_probability(9, D3_Z, "036", 0.1)
    assert str(info.value) == "argument 'logical_z': a str is not accepted where a sequence is expected"
    with pytest.raises(TypeError) as info:
        vesko_core.logical_failure_probability(9, D3_Z, [0], None)
    assert str(info.value).startswith("argument 'physical_error_rate': ")
    with pytest.raises(TypeError) as info:
        vesko_core.logical_failure_probability(9, D3_Z, [0])
    assert str(info.value) == "logical_failure_probability() missing 1 required positional argument: 'physical_error_rate'"


# ---------------------------------------------------------------------------
# select_patches and remap_circuit

RANKED = [(4, 9.0), (1, 5.0), (7, 2.0)]


@pytest.mark.parametrize(
    "ranked, budget, distance, expected",
    [
        (RANKED, 20, 3, [(4, 3, 0, 9), (1, 3, 9, 18)]),
        (RANKED, 27, 3, [(4, 3, 0, 9), (1, 3, 9, 18), (7, 3, 18, 27)]),
        (RANKED, 8, 3, []),
        (RANKED, 10**6, 0, []),
        ([], 100, 3, []),
        ([(1, 0.0), (4, 9.0)], 100, 2, [(1, 2, 0, 4), (4, 2, 4, 8)]),  # weights are ignored
        ([(2, 1.0), (2, 1.0)], 2, 1, [(2, 1, 0, 1), (2, 1, 1, 2)]),  # no deduplication
    ],
)
def test_select_patches(ranked, budget, distance, expected):
    got = ecc.select_patches(ranked, budget, distance)
    assert [(a.logical_var, a.distance, a.physical_start, a.physical_end) for a in got] == expected
    assert ref.select_patches(ranked, budget, distance) == expected


@pytest.mark.parametrize(
    "budget, distance",
    [
        (2**64 - 1, 2**32),  # cost wraps to 0
        (2**64 - 1, 2**32 + 1),  # cost wraps to 2**33 + 1
        (2**64 - 1, 2**63),
        (2**64 - 1, 2**32 - 1),  # one block fits; the second block's end passes 2**64 - 1
        (2**63, 3 * 2**30),
    ],
)
def test_select_patches_never_wraps(budget, distance):
    ranked = [(k, 1.0) for k in range(5)]
    got = ecc.select_patches(ranked, budget, distance)
    expected = ref.select_patches(ranked, budget, distance)
    assert [(a.logical_var, a.distance, a.physical_start, a.physical_end) for a in got] == expected
    for a in got:
        assert a.physical_end - a.physical_start == distance * distance


def test_patch_assignment_record():
    first, second = ecc.select_patches(RANKED, 20, 3)
    assert repr(first) == "PatchAssignment(logical_var=4, distance=3, physical_qubits=0..9)"
    assert repr(second) == "PatchAssignment(logical_var=1, distance=3, physical_qubits=9..18)"
    with pytest.raises(AttributeError):
        first.physical_start = 3
    with pytest.raises(TypeError) as info:
        ecc.PatchAssignment()
    assert str(info.value) == "No constructor defined for PatchAssignment"


@pytest.mark.parametrize(
    "args, error, message",
    [
        (("ab", 20, 3), TypeError, "argument 'ranked': a str is not accepted where a sequence is expected"),
        (([[4, 9.0]], 20, 3), TypeError, "argument 'ranked': 'list' object cannot be converted to 'PyTuple'"),
        (([(4, None)], 20, 3), TypeError, "argument 'ranked': "),  # the unused weight must still convert
        (([(4, 9.0, 1)], 20, 3), ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ((RANKED, -1, 3), OverflowError, ""),
        ((RANKED, 20, 3.0), TypeError, "argument 'distance': "),
    ],
)
def test_select_patches_refusals(args, error, message):
    with pytest.raises(error) as info:
        ecc.select_patches(*args)
    assert type(info.value) is error and str(info.value).startswith(message)


@pytest.fixture
def two_patches():
    return ecc.select_patches(RANKED, 20, 3)


@pytest.mark.parametrize(
    "circuit, expected",
    [
        ([("cx", [4, 1]), ("h", [7])], [("cx", [0, 9]), ("h", [7])]),
        ([], []),
        ([("barrier", [])], [("barrier", [])]),
        # an unassigned index equal to some patch's start is left alone
        ([("cz", [9, 0, 4, 4])], [("cz", [9, 0, 0, 0])]),
        ((("x", (1,)),), [("x", [9])]),
    ],
)
def test_remap_circuit(two_patches, circuit, expected):
    got = ecc.remap_circuit(circuit, two_patches)
    assert got == expected
    assert all(type(gate) is tuple and type(gate[1]) is list for gate in got)


def test_remap_last_assignment_wins():
    assignments = ecc.select_patches([(4, 1.0), (2, 1.0), (4, 1.0)], 27, 3)
    assert ecc.remap_circuit([("h", [4, 2])], assignments) == [("h", [18, 9])]


def test_remap_random_circuits_match_reference():
    rng = random.Random(5)
    assignments = ecc.select_patches([(rng.randrange(30), 1.0) for _ in range(12)], 200, 4)
    circuit = [(rng.choice(["h", "cx", "rz"]), [rng.randrange(40) for _ in range(rng.randrange(4))]) for _ in range(200)]
    assert ecc.remap_circuit(circuit, assignments) == ref.remap_circuit(circuit, assignments)


@pytest.mark.parametrize(
    "args, message",
    [
        (([("h", [0])], [(4, 3, 0, 9)]), "argument 'assignments': 'tuple' object cannot be converted to 'PatchAssignment'"),
        (([("h", "01")], []), "argument 'circuit': a str is not accepted where a sequence is expected"),
        (([(1, [0])], []), "argument 'circuit': 'int' object cannot be converted to 'PyString'"),
    ],
)
def test_remap_refusals(args, message):
    with pytest.raises(TypeError) as info:
        ecc.remap_circuit(*args)
    assert str(info.value).startswith(message)
