"""The array module against vesko_core: every result equals numpy.array of vesko_core's
result bit for bit (compared as bytes, so NaN payloads and signed zeros count), in the
documented dtypes and shapes; every refused call fails with the same class and message;
qubo_energies agrees with the spectrum and its pure-Python reference; results pickle;
the module needs numpy only when imported. (Ctrl-C during its long calls is tested
with vesko_core's, in test_interrupts.py.)"""

import ast
import doctest
import inspect
import math
import os
import pickle
import runpy
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from surface import counterparts, samples

import vesko_core
import vesko_core_arrays as arrays
from numpy_peers import qubo_energies_vectorised
from reference_qubo import qubo_energy, spectrum_key

ROOT = Path(__file__).resolve().parent.parent
CHILD_PATH = os.pathsep.join([str(ROOT / "build"), str(ROOT / "python")] + sys.path)
NAN, INF = float("nan"), float("inf")
SHARED = ["qubo_energy_spectrum", "run_statevector", "simulate_qubo_runs", "vrp_qubo_terms", "build_ecc_lookup_table"]


def assert_same_bits(actual, expected, dtype):
    """`actual` is an array of `dtype` holding exactly the bytes of `expected` in
    that dtype, signed zeros included; a NaN equals any NaN (which NaN an operation
    on NaNs gives depends on the compiler's operand order and the processor)."""
    expected = np.asarray(expected, dtype=dtype)
    assert isinstance(actual, np.ndarray)
    assert (actual.dtype, actual.shape) == (np.dtype(dtype), expected.shape)
    actual, expected = actual.reshape(-1), expected.reshape(-1)
    as_integers = {1: np.uint8, 8: np.uint64}[expected.dtype.itemsize]
    differ = actual.view(as_integers) != expected.view(as_integers)
    if expected.dtype.kind == "f":
        differ &= ~(np.isnan(actual) & np.isnan(expected))
    # The first difference, reported as such (pytest's diff of two long byte
    # strings takes minutes).
    where = np.flatnonzero(differ)
    assert not where.size, (f"{where.size} items differ, the first at flat index {where[0]}: "
                            f"{actual[where[0]]!r} against {expected[where[0]]!r}")


# ---------------------------------------------------------------------------
# Seeded random inputs, with the values that break careless arithmetic.

WEIGHTS = [0.0, -0.0, 0.1, -0.2, 1e300, -1e-300, 2.5, INF, -INF, NAN]


def random_qubo(rng, n_vars, n_terms, special=True):
    def weight():
        return rng.choice(WEIGHTS) if special and rng.random() < 0.2 else rng.uniform(-3, 3)

    return [((rng.randrange(n_vars), rng.randrange(n_vars)), weight()) for _ in range(n_terms)]


def random_circuit(rng, n_qubits, n_gates):
    single = ["h", "s", "t", "x", "y", "z", "rx", "ry", "rz", "u"]
    gates = [("h", [q], []) for q in range(n_qubits)]
    for _ in range(n_gates):
        if n_qubits == 1 or rng.random() < 0.6:
            name = rng.choice(single)
            angles = [rng.choice([rng.uniform(-7, 7), NAN, INF]) if rng.random() < 0.05 else rng.uniform(-7, 7)
                      for _ in range({"rx": 1, "ry": 1, "rz": 1, "u": 3}.get(name, 0))]
            gates.append((name, [rng.randrange(n_qubits)], angles))
        else:
            q0, q1 = rng.randrange(n_qubits), rng.randrange(n_qubits)
            gates.append((rng.choice(["cx", "cz", "swap"]), [q0, q1], []))
    return gates


# ---------------------------------------------------------------------------
# Results, bit for bit.

def check_statevector(instructions, n_qubits):
    psi = arrays.run_statevector(instructions, n_qubits)
    # numpy.array of the (re, im) pairs is a (2**n, 2) float64 array: the same bytes.
    assert_same_bits(psi.view(np.float64).reshape(-1, 2), vesko_core.run_statevector(instructions, n_qubits),
                     np.float64)
    assert psi.dtype == np.complex128 and psi.shape == (2**n_qubits,)


@pytest.mark.parametrize("n_qubits", [1, 2, 5, 9, 17])
def test_statevector_equals_vesko_core(rng, n_qubits):
    # 17 qubits holds more than one slice of the kernel's interruptible passes.
    check_statevector(random_circuit(rng, n_qubits, 40 if n_qubits < 17 else 8), n_qubits)


@pytest.mark.parametrize(
    ("instructions", "n_qubits"),
    [
        ([], 0),
        ([], 2),
        ([("x", [0], []), ("cx", [0, 1], []), ("cz", [0, 1], [])], 2),  # ends at (-1.0, -0.0)
        ([("h", [0], []), ("cz", [0, 0], [])], 1),
        ([("rx", [0], [math.pi])], 1),
    ],
)
def test_statevector_documented_cases(instructions, n_qubits):
    check_statevector(instructions, n_qubits)


def check_spectrum(terms, n_vars):
    bits, best, levels = arrays.qubo_energy_spectrum(terms, n_vars)
    core_bits, core_best, core_levels = vesko_core.qubo_energy_spectrum(terms, n_vars)
    assert_same_bits(bits, core_bits, np.uint8)
    assert type(best) is float and best.hex() == core_best.hex()
    assert_same_bits(levels, core_levels, np.float64)


@pytest.mark.parametrize(("n_vars", "n_terms"), [(1, 3), (4, 10), (5, 12), (9, 40), (13, 60), (20, 3)])
def test_spectrum_equals_vesko_core(rng, n_vars, n_terms):
    check_spectrum(random_qubo(rng, n_vars, n_terms), n_vars)
    check_spectrum(random_qubo(rng, n_vars, n_terms, special=False), n_vars)


@pytest.mark.parametrize(
    ("terms", "n_vars"),
    [
        ([], 0),
        ([((5, 5), 1.0)], 0),
        ([], 2),
        ([((0, 0), 0.1), ((0, 0), 0.2)], 1),
        ([((0, 0), -0.1), ((0, 0), -0.2)], 1),
        ([((0, 0), NAN)], 1),  # best stays +inf, the one level is 0.0
        ([((0, 0), INF), ((1, 1), -INF)], 2),
        ([((0, 1), 1e10), ((1, 0), -1e10)], 2),  # saturated keys
    ],
)
def test_spectrum_documented_cases(terms, n_vars):
    check_spectrum(terms, n_vars)


def check_energies(terms, n_vars):
    energies = arrays.qubo_energies(terms, n_vars)
    assert energies.dtype == np.float64 and energies.shape == (2**n_vars,)
    if n_vars:
        assert_same_bits(energies, [qubo_energy(terms, n_vars, counter) for counter in range(2**n_vars)],
                         np.float64)
    # They are the energies the spectrum enumerates: its levels are their distinct
    # keys, its best the first strict minimum.
    bits, best, levels = vesko_core.qubo_energy_spectrum(terms, n_vars)
    assert [level.hex() for level in levels] == [
        (k / 1e9).hex() for k in sorted({spectrum_key(e) for e in energies.tolist()})]
    first_best, best_counter = INF, 0
    for counter, energy in enumerate(energies.tolist()):
        if first_best > energy:
            first_best, best_counter = energy, counter
    assert first_best.hex() == best.hex()
    assert bits == [(best_counter >> k) & 1 for k in range(n_vars)]


@pytest.mark.parametrize(("n_vars", "n_terms"), [(1, 2), (3, 9), (5, 20), (8, 30), (12, 50)])
def test_energies_are_the_spectrums_energies(rng, n_vars, n_terms):
    check_energies(random_qubo(rng, n_vars, n_terms), n_vars)
    check_energies(random_qubo(rng, n_vars, n_terms, special=False), n_vars)


@pytest.mark.parametrize(
    ("terms", "n_vars", "expected"),
    [
        ([], 0, [0.0]),
        ([((5, 5), 1.0)], 0, [0.0]),  # no variable to index, as in the spectrum
        ([], 2, [0.0, 0.0, 0.0, 0.0]),
        ([((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)], 2, [0.0, -1.0, -1.0, 0.0]),
        ([((0, 1), 1.0), ((1, 0), 1.0)], 2, [0.0, 0.0, 0.0, 2.0]),  # both orders count
        ([((0, 0), INF)], 1, [0.0 * INF, INF]),  # the processor's NaN of 0 * inf
    ],
)
def test_energies_documented_cases(terms, n_vars, expected):
    assert_same_bits(arrays.qubo_energies(terms, n_vars), expected, np.float64)


def test_energies_of_twenty_variables_in_counter_order():
    energies = arrays.qubo_energies([((k, k), 2.0**k) for k in range(20)], 20)
    assert_same_bits(energies, np.arange(2**20, dtype=np.float64), np.float64)


def check_runs(qubo, base_bits, n_runs, noise_level, seed):
    runs, energies = arrays.simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)
    core_runs, core_energies = vesko_core.simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)
    assert_same_bits(runs, np.array(core_runs, dtype=np.uint8).reshape(n_runs, len(base_bits)), np.uint8)
    assert_same_bits(energies, core_energies, np.float64)


@pytest.mark.parametrize(("n_vars", "n_runs", "n_terms"), [(1, 1, 1), (7, 9, 20), (16, 1000, 40), (12, 3000, 10)])
def test_runs_equal_vesko_core(rng, n_vars, n_runs, n_terms):
    # The larger cases go to the thread pool.
    base_bits = [rng.choice([0, 1, 1, 2, 255]) for _ in range(n_vars)]
    check_runs(random_qubo(rng, n_vars, n_terms), base_bits, n_runs, rng.random(), rng.randrange(2**64))


@pytest.mark.parametrize(
    ("qubo", "base_bits", "n_runs", "noise_level"),
    [
        ([((0, 5), 1.0)], [0, 1], 0, 0.5),  # no runs: the bad index goes unnoticed
        ([], [0, 1, 1], 4, 0.3),  # every energy -0.0
        ([], [], 3, 0.5),  # runs of no variables
        ([((0, 0), 1.0)], b"\x00\x01", 5, 1.0),
        ([((0, 1), 0.5)], [2, 255], 6, NAN),
    ],
)
def test_runs_edge_cases(qubo, base_bits, n_runs, noise_level):
    check_runs(qubo, base_bits, n_runs, noise_level, 11)


def check_lookup_table(n_data, stabilizers):
    syndromes, corrections = arrays.build_ecc_lookup_table(n_data, stabilizers)
    table = vesko_core.build_ecc_lookup_table(n_data, stabilizers)
    assert_same_bits(syndromes, np.array([s for s, _ in table], dtype=np.uint8).reshape(len(table), len(stabilizers)),
                     np.uint8)
    assert_same_bits(corrections, np.array([e for _, e in table], dtype=np.uint8).reshape(len(table), n_data),
                     np.uint8)


@pytest.mark.parametrize("distance", [3, 5])
def test_lookup_table_of_surface_codes(distance):
    patch = vesko_core.ecc.build_surface_code(distance)
    check_lookup_table(len(patch.data_qubits), patch.z_stabilizers)


@pytest.mark.parametrize(("n_data", "n_stabilizers"), [(4, 2), (10, 12), (16, 6)])
def test_lookup_table_of_random_stabilizers(rng, n_data, n_stabilizers):
    stabilizers = [[rng.randrange(n_data) for _ in range(rng.randrange(4))] for _ in range(n_stabilizers)]
    check_lookup_table(n_data, stabilizers)


@pytest.mark.parametrize(
    ("n_data", "stabilizers"),
    [(0, []), (0, [[]]), (2, []), (3, [[0, 1], [1, 2]]), (2, [[0, 0], [0, 0]])],
)
def test_lookup_table_edge_cases(n_data, stabilizers):
    check_lookup_table(n_data, stabilizers)


def check_tour(dist, penalty_a, penalty_b):
    first, second, weights = arrays.vrp_qubo_terms(dist, penalty_a, penalty_b)
    terms = vesko_core.vrp_qubo_terms(dist, penalty_a, penalty_b)
    n = len(dist)

    def index(name):
        _, node, position = name.split("_")
        return int(node) * n + int(position)

    assert_same_bits(first, [index(a) for a, _ in terms], np.int64)
    assert_same_bits(second, [index(b) for _, b in terms], np.int64)
    assert_same_bits(weights, list(terms.values()), np.float64)


@pytest.mark.parametrize("n", [0, 1, 2, 3, 7, 12])
def test_tour_terms_equal_vesko_core(rng, n):
    # From 11 nodes the names' order differs from the indices'.
    check_tour([[rng.uniform(-2, 9) for _ in range(n)] for _ in range(n)], rng.uniform(0, 5), rng.uniform(0, 2))


@pytest.mark.parametrize(("penalty_a", "penalty_b"), [(0.0, 0.0), (-0.0, NAN), (INF, 1.0)])
def test_tour_terms_with_special_penalties(penalty_a, penalty_b):
    check_tour([[0.0, 1.5, 2.0], [1.0, 0.0, -3.0], [4.0, 0.5, 0.0]], penalty_a, penalty_b)


# ---------------------------------------------------------------------------
# Refused calls: the same class and message as vesko_core's.

GOOD_GATES = [("h", [0], [])]
BAD_CALLS = [
    ("run_statevector", (), {}),
    ("run_statevector", (GOOD_GATES, 1, 2), {}),
    ("run_statevector", (GOOD_GATES,), {"n_qubits": 1, "gates": 2}),
    ("run_statevector", (GOOD_GATES, 1), {"instructions": []}),
    ("run_statevector", ("h", 1), {}),
    ("run_statevector", ([["h", [0], []]], 1), {}),
    ("run_statevector", ([("h", [0])], 1), {}),
    ("run_statevector", (GOOD_GATES, 1.0), {}),
    ("run_statevector", (GOOD_GATES, -1), {}),
    ("run_statevector", ([], 25), {}),
    ("run_statevector", ([("H", [0], [])], 1), {}),
    ("run_statevector", ([("h", [0, 1], [])], 2), {}),
    ("run_statevector", ([("h", [3], [])], 2), {}),
    ("run_statevector", ([("h", [], [])], 2), {}),
    ("run_statevector", ([("u", [0], [1.0, 2.0])], 1), {}),
    ("qubo_energy_spectrum", ([], 1.5), {}),
    ("qubo_energy_spectrum", ([], -1), {}),
    ("qubo_energy_spectrum", ("ab", 2), {}),
    ("qubo_energy_spectrum", ([[(0, 1), 1.0]], 2), {}),
    ("qubo_energy_spectrum", ([((0, 1, 2), 1.0)], 2), {}),
    ("qubo_energy_spectrum", ([((0, 1), "w")], 2), {}),
    ("qubo_energy_spectrum", ([], 21), {}),
    ("qubo_energy_spectrum", ([((0, 2), 1.0)], 2), {}),
    ("qubo_energy_spectrum", ([], 2, 3), {}),
    ("qubo_energy_spectrum", ([],), {"n_vars": 2, "qubo": []}),
    ("qubo_energy_spectrum", ([], 2), {"k": 1}),
    ("simulate_qubo_runs", ([], [0, 1]), {}),
    ("simulate_qubo_runs", ([], [0, 256], 1, 0.5, 0), {}),
    ("simulate_qubo_runs", ([], "01", 1, 0.5, 0), {}),
    ("simulate_qubo_runs", ([], [0], 1, None, 0), {}),
    ("simulate_qubo_runs", ([], [0], 1, 0.5, -1), {}),
    ("simulate_qubo_runs", ([((0, 2), 1.0)], [0, 1], 1, 0.5, 0), {}),
    ("simulate_qubo_runs", ([((0, 0), 1.0)], [], 3, 0.5, 0), {}),
    ("simulate_qubo_runs", ([], [0] * 1000, 2**40, 0.5, 0), {}),
    ("simulate_qubo_runs", ([], [], 2**64 - 1, 0.5, 0), {}),
    ("build_ecc_lookup_table", (9,), {}),
    ("build_ecc_lookup_table", (27, [[99]]), {}),
    ("build_ecc_lookup_table", (26, [[0]] * 33), {}),
    ("build_ecc_lookup_table", (9, [[1, 9]]), {}),
    ("build_ecc_lookup_table", (9, ["ab"]), {}),
    ("build_ecc_lookup_table", (9, {0: [1]}), {}),
    ("vrp_qubo_terms", ([[0.0, 1.0], [1.0]], 1.0, 1.0), {}),
    ("vrp_qubo_terms", ("ab", 1.0, 1.0), {}),
    ("vrp_qubo_terms", ([[0.0]], "1", 1.0), {}),
    ("vrp_qubo_terms", ([[1.0] * 1000] * 1000, 1.0, 1.0), {}),
    ("vrp_qubo_terms", ([[0.0]],), {"penalty_a": 1.0}),
]


@pytest.mark.parametrize(("name", "args", "kwargs"), BAD_CALLS, ids=lambda value: str(value)[:40])
def test_refused_calls_fail_as_in_vesko_core(name, args, kwargs):
    with pytest.raises(BaseException) as core:
        getattr(vesko_core, name)(*args, **kwargs)
    with pytest.raises(BaseException) as ours:
        getattr(arrays, name)(*args, **kwargs)
    assert (type(ours.value), str(ours.value)) == (type(core.value), str(core.value))
    assert type(ours.value.__cause__) is type(core.value.__cause__)


@pytest.mark.parametrize(
    ("args", "error", "message"),
    [
        (([], 21), "SizeViolation", "SizeViolation: qubo_energies requires n_vars <= 20"),
        (([((0, 2), 1.0)], 2), "InternalError", "index out of bounds: the len is 2 but the index is 2"),
        (([((3, 0), 1.0)], 2), "InternalError", "index out of bounds: the len is 2 but the index is 3"),
        (("ab", 2), "TypeError", "argument 'qubo': a str is not accepted where a sequence is expected"),
        (([], 2.0), "TypeError", "argument 'n_vars': 'float' object cannot be interpreted as an integer"),
        (([],), "TypeError", "qubo_energies() missing 1 required positional argument: 'n_vars'"),
    ],
)
def test_energies_refusals(args, error, message):
    with pytest.raises(BaseException) as caught:
        arrays.qubo_energies(*args)
    assert (type(caught.value).__name__, str(caught.value)) == (error, message)
    # The spectrum refuses the same QUBOs the same way, naming itself.
    with pytest.raises(type(caught.value)) as spectrum:
        vesko_core.qubo_energy_spectrum(*args)
    assert str(spectrum.value) == message.replace("qubo_energies", "qubo_energy_spectrum")


# ---------------------------------------------------------------------------
# The comparison that the fuzzer judges the module's results by (tools/surface/counterparts.py).

@pytest.mark.parametrize("name", arrays.__all__)
def test_the_fuzzers_comparison_accepts_the_results_and_names_a_changed_value(name):
    valid = samples.sample_calls()[f"vesko_core_arrays.{name}"].valid
    core = getattr(vesko_core, counterparts.ARRAY_COUNTERPARTS[name])(*valid)
    result = getattr(arrays, name)(*valid)
    assert counterparts.array_result_differences(name, result, core) == []
    changed = result if isinstance(result, np.ndarray) else result[-1]
    changed.flat[-1] += 3 if changed.dtype == np.uint8 else 1000.5
    assert counterparts.array_result_differences(name, result, core) != []


@pytest.mark.parametrize(("name", "args"), [
    ("simulate_qubo_runs", ([], [0, 1, 1], 0, 0.5, 1)),  # (0, 3) runs
    ("simulate_qubo_runs", ([], [], 2, 0.5, 1)),  # (2, 0) runs
    ("build_ecc_lookup_table", (0, [])),
    ("vrp_qubo_terms", ([], 1.0, 1.0)),
    ("qubo_energies", ([], 0)),
])
def test_the_fuzzers_comparison_takes_empty_results(name, args):
    core = getattr(vesko_core, counterparts.ARRAY_COUNTERPARTS[name])(*args)
    assert counterparts.array_result_differences(name, getattr(arrays, name)(*args), core) == []


# ---------------------------------------------------------------------------
# The QAOA recipe of the documentation (examples/qaoa.py).

def test_qaoa_example_equals_the_list_results():
    qaoa = runpy.run_path(str(ROOT / "examples" / "qaoa.py"), run_name="qaoa_example")
    n, gammas, betas = 6, [0.0, 0.4, 1.1], [0.3, 0.9]
    edges = qaoa["ladder_graph"](n)
    cuts, max_cut = qaoa["expected_cuts"](edges, n, gammas, betas)
    energies = qubo_energies_vectorised(qaoa["maxcut_qubo"](edges), n)
    for a, gamma in enumerate(gammas):
        for b, beta in enumerate(betas):
            pairs = vesko_core.run_statevector(qaoa["qaoa_gates"](edges, n, gamma, beta), n)
            psi = np.array(pairs).view(np.complex128).ravel()
            assert cuts[a, b] == -(np.abs(psi) ** 2 @ energies)
    total = sum(w for _, _, w in edges)
    assert cuts[0] == pytest.approx(total / 2)  # without the cost layer every cut is equally likely
    best = max(sum(w for u, v, w in edges if (c >> u) & 1 != (c >> v) & 1) for c in range(2**n))
    assert max_cut == pytest.approx(best)


# ---------------------------------------------------------------------------
# The module itself.

def test_surface():
    assert arrays.__all__ == ["qubo_energy_spectrum", "qubo_energies", "run_statevector", "simulate_qubo_runs",
                              "vrp_qubo_terms", "build_ecc_lookup_table"]
    for name in arrays.__all__:
        function = getattr(arrays, name)
        assert function.__module__ == "vesko_core_arrays" and function.__self__ is arrays
        if name in SHARED:
            assert inspect.signature(function) == inspect.signature(getattr(vesko_core, name))
    assert str(inspect.signature(arrays.qubo_energies)) == "(qubo, n_vars)"
    assert not set(arrays.__all__) & {"sim", "ecc", "analog", "cutting"}


@pytest.mark.parametrize("name", ["qubo_energy_spectrum", "qubo_energies", "run_statevector", "simulate_qubo_runs",
                                  "vrp_qubo_terms", "build_ecc_lookup_table"])
def test_docstring_examples_run(name):
    docstring = getattr(arrays, name).__doc__
    test = doctest.DocTestParser().get_doctest(docstring, {}, name, None, 0)
    assert test.examples
    report = []
    result = doctest.DocTestRunner().run(test, out=report.append, clear_globs=True)
    assert result.failed == 0, "".join(report)


# The blocks an array function's docstring writes itself: what it returns, its
# example, and the memory refusal where the result's size differs.
RESULT_BLOCKS = ("Returns:", "Example:", "    MemoryError:")


def without_blocks(docstring, headings):
    """The docstring less each block starting with one of `headings`: that line and
    the lines after it that are blank or indented deeper."""
    kept, depth = [], None
    for line in docstring.split("\n"):
        if depth is not None and line.strip() and len(line) - len(line.lstrip(" ")) <= depth:
            depth = None
        if depth is None and line.startswith(headings):
            depth = len(line) - len(line.lstrip(" "))
        if depth is None:
            kept.append(line)
    return "\n".join(kept)


@pytest.mark.parametrize("name", SHARED)
def test_docstring_is_the_counterparts_with_its_own_results(name):
    # The contract is written once, in vesko_core's docstring; the array function
    # replaces what its numpy results change, and those blocks are its own.
    docstring, counterpart = getattr(arrays, name).__doc__, getattr(vesko_core, name).__doc__
    assert without_blocks(docstring, RESULT_BLOCKS) == without_blocks(counterpart, RESULT_BLOCKS)
    for heading in ("Returns:", "Example:"):
        others = tuple(h for h in RESULT_BLOCKS if h != heading)
        assert without_blocks(docstring, others) != without_blocks(counterpart, others), heading


def test_stub_docstrings_are_the_runtime_docstrings():
    stub = ast.parse((ROOT / "python" / "vesko_core_arrays-stubs" / "__init__.pyi").read_text(encoding="utf-8"))
    functions = {node.name: ast.get_docstring(node) for node in stub.body if isinstance(node, ast.FunctionDef)}
    assert list(functions) == arrays.__all__
    for name, docstring in functions.items():
        assert docstring == inspect.cleandoc(getattr(arrays, name).__doc__), name
    assert ast.get_docstring(stub).startswith(arrays.__doc__ + "\n\n")


def test_results_own_their_storage_and_pickle():
    qubo = [((0, 0), -1.0), ((1, 2), 0.5), ((2, 2), NAN)]
    results = [
        arrays.run_statevector([("h", [0], []), ("cz", [0, 1], [])], 2),
        *arrays.qubo_energy_spectrum(qubo, 3),
        arrays.qubo_energies(qubo, 3),
        *arrays.simulate_qubo_runs(qubo, [0, 1, 1], 4, 0.5, 3),
        *arrays.build_ecc_lookup_table(3, [[0, 1], [1, 2]]),
        *arrays.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], 1.0, 1.0),
    ]
    for result in results:
        copy = pickle.loads(pickle.dumps(result))
        if isinstance(result, np.ndarray):
            assert (copy.dtype, copy.shape, copy.tobytes()) == (result.dtype, result.shape, result.tobytes())
            assert result.flags.c_contiguous and result.flags.writeable
        else:
            assert copy == result
    # Every call gets arrays of its own.
    energies = results[4].tobytes()
    again = arrays.qubo_energies(qubo, 3)
    again[:] = 5.0
    assert results[4].tobytes() == energies


# The amplitudes and energies are written once, where numpy reads them: the
# peak resident memory of the call (its high-water mark reset just before) grows
# by one result, not two. Every allocation of 64 KiB or more is a fresh mapping,
# so no copy can hide in memory the process already holds.
PEAK = """
import sys, numpy, vesko_core_arrays as a
def status(key):
    return int(next(line for line in open("/proc/self/status") if line.startswith(key)).split()[1]) * 1024
kind, n = sys.argv[1], int(sys.argv[2])
instructions, qubo = [("h", [q], []) for q in range(n)], [((q, q), 1.0) for q in range(n)]
with open("/proc/self/clear_refs", "w") as clear:
    clear.write("5")  # the high-water mark starts again from the current size
before = status("VmRSS")
result = a.run_statevector(instructions, n) if kind == "statevector" else a.qubo_energies(qubo, n)
print((status("VmHWM") - before) / result.nbytes)
"""


@pytest.mark.not_under_sanitizer
@pytest.mark.not_under_emulation
@pytest.mark.skipif(not Path("/proc/self/clear_refs").exists(), reason="needs Linux's resettable high-water mark")
@pytest.mark.parametrize(("kind", "n"), [("statevector", 22), ("energies", 20)])
def test_results_are_written_once(kind, n):
    done = subprocess.run([sys.executable, "-c", PEAK, kind, str(n)], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "PYTHONPATH": CHILD_PATH, "MALLOC_MMAP_THRESHOLD_": "65536"})
    assert done.returncode == 0, done.stderr
    assert 0.95 < float(done.stdout) < 1.2


HIDDEN_NUMPY = """
import sys
sys.modules["numpy"] = None  # numpy cannot be imported
import vesko_core
print(vesko_core.qubo_energy_spectrum([((0, 0), -1.0)], 1))
try:
    import vesko_core_arrays
except ImportError as error:
    print(type(error).__name__, error, sep=": ")
    print("caused by an ImportError:", isinstance(error.__cause__, ImportError))
del sys.modules["numpy"]  # numpy back: the next import builds the module
import vesko_core_arrays
print(vesko_core_arrays.qubo_energies([((0, 0), -1.0)], 1).tolist())
"""


def test_importing_without_numpy_fails_with_one_clear_message():
    done = subprocess.run([sys.executable, "-c", HIDDEN_NUMPY], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "PYTHONPATH": CHILD_PATH})
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "([1], -1.0, [-1.0, 0.0])",
        "ImportError: vesko_core_arrays needs numpy, which cannot be imported; install it with "
        "`pip install vesko-core[arrays]` or `pip install numpy`",
        "caused by an ImportError: True",
        "[0.0, -1.0]",
    ]


def test_sub_interpreters_are_refused():
    from test_module import SUB_INTERPRETER_SCRIPT

    script = SUB_INTERPRETER_SCRIPT.replace("vesko_core", "vesko_core_arrays").replace(
        "vesko_core_arrays.qubo_energy_spectrum([((0, 0), -1.0)], 1)",
        "vesko_core_arrays.qubo_energies([((0, 0), -1.0)], 1).tolist()")
    done = subprocess.run([sys.executable, "-c", script, "legacy", "sub first"], capture_output=True, text=True,
                          timeout=60, env={**os.environ, "PYTHONPATH": CHILD_PATH})
    assert done.returncode == 0, done.stderr
    if done.stdout.splitlines() == ["no sub-interpreters"]:
        pytest.skip("this interpreter offers no sub-interpreters")
    refusal = "sub ImportError: vesko_core_arrays does not support sub-interpreters"
    assert done.stdout.splitlines() == [refusal, refusal, "main [0.0, -1.0]", refusal]
