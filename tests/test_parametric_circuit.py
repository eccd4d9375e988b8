"""vesko_core_arrays' parametric circuits: Parameter and ParametricCircuit.

A bound circuit equals run_statevector of the bound gate list bit for bit; the
"diagonal" instruction and the expectation's order of summation equal their
pure-Python references (tests/reference_parametric.py); a batch gives every row
the value it has alone, on one CPU as on all; and the errors, the values and the
pickles of both classes."""

import math
import os
import pickle
import random
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest
import reference_parametric
from reference_statevector import ReferenceFault
from test_statevector import random_instruction
from vesko.exceptions import SizeViolation
from waits import WAIT, process_pool

import vesko_core_arrays as arrays
from vesko_core_arrays import Parameter, ParametricCircuit

ROOT = Path(__file__).resolve().parent.parent
CHILD_PATH = os.pathsep.join([str(ROOT / "build"), str(ROOT / "python")] + sys.path)
NAN, INF = math.nan, math.inf
SCALES = [1.0, -1.0, 2.0, 0.5, -0.0, 0.0, 1e300, NAN, INF]


def same_bytes(actual, expected, any_nan=False):
    """Equal as raw bytes, with dtype and shape: signed zeros count, and NaN
    payloads too, unless `any_nan` (against a Python reference, which NaN an
    operation on two NaNs keeps depends on its operands' order in the machine
    code, which the contract leaves open)."""
    expected = np.asarray(expected)
    assert (actual.dtype, actual.shape) == (expected.dtype, expected.shape)
    actual, expected = actual.reshape(-1).view(np.float64), expected.reshape(-1).view(np.float64)
    differ = actual.view(np.uint64) != expected.view(np.uint64)
    if any_nan:
        differ &= ~(np.isnan(actual) & np.isnan(expected))
    where = np.flatnonzero(differ)
    assert not where.size, f"{where.size} parts differ, the first at {where[0]}: {actual[where[0]]!r} != " \
                           f"{expected[where[0]]!r}"


def as_complex(pairs):
    return np.array(pairs, dtype=np.float64).reshape(-1, 2).view(np.complex128).reshape(-1)


def parametrise(rng, instructions, n_parameters):
    """The gate list with some numbers made Parameters (and a few where no gate reads one)."""
    result = []
    for name, qubits, params in instructions:
        params = [Parameter(rng.randrange(n_parameters), rng.choice(SCALES[:4])) if rng.random() < 0.6 else p
                  for p in params]
        if rng.random() < 0.05:
            params.append(Parameter(rng.randrange(n_parameters)))
        result.append((name, qubits, params))
    return result


def random_parametric(rng, n_qubits, n_gates, n_parameters=4, diagonal_every=0):
    gates = [("h", [q], []) for q in range(n_qubits)]
    for k in range(n_gates):
        if diagonal_every and k % diagonal_every == 0:
            gates.append(("diagonal", [], [rng.uniform(-2, 2)]))
        gates.append(random_instruction(rng, n_qubits))
    gates = parametrise(rng, gates, n_parameters)
    # Every index in use, so that n_parameters is the one asked for.
    gates.append(("rz", [0], [Parameter(n_parameters - 1)]))
    return gates


def bind(instructions, theta):
    return reference_parametric.bind(instructions, list(theta))


# ---------------------------------------------------------------------------
# The state for one theta


@pytest.mark.parametrize("n_qubits", [1, 2, 3, 5, 8, 11])
def test_a_bound_circuit_is_run_statevector_of_the_bound_list(rng, n_qubits):
    for _ in range(4):
        gates = random_parametric(rng, n_qubits, 40)
        circuit = ParametricCircuit(gates, n_qubits)
        assert (circuit.n_qubits, circuit.n_parameters) == (n_qubits, 4)
        for theta in ([rng.uniform(-7, 7) for _ in range(4)], [NAN, -0.0, INF, 1e-310]):
            same_bytes(circuit.statevector(theta), arrays.run_statevector(bind(gates, theta), n_qubits))


def test_parameters_bind_as_scale_times_theta():
    # One multiplication, scale first: a scale of -0.0 gives -0.0 for a positive
    # theta, NaN scales and infinities flow through.
    theta = [0.75, 3.0, -0.0]
    for scale in SCALES:
        for index in range(3):
            gates = [("rx", [0], [Parameter(index, scale)]), ("ry", [0], [Parameter(2)])]
            expected = arrays.run_statevector([("rx", [0], [scale * theta[index]]), ("ry", [0], [-0.0])], 1)
            same_bytes(ParametricCircuit(gates, 1).statevector(theta), expected)


def test_a_circuit_without_parameters_runs_as_run_statevector(rng):
    gates = [random_instruction(rng, 6) for _ in range(30)]
    circuit = ParametricCircuit(gates, 6)
    assert circuit.n_parameters == 0
    same_bytes(circuit.statevector([]), arrays.run_statevector(gates, 6))
    same_bytes(ParametricCircuit([], 0).statevector(np.zeros(0)), np.array([1 + 0j]))


def test_theta_is_read_from_any_real_array_or_sequence():
    circuit = ParametricCircuit([("rx", [0], [Parameter(0)]), ("ry", [1], [Parameter(1)])], 2)
    expected = circuit.statevector([0.5, 2.0])
    for theta in ([0.5, 2], (0.5, 2.0), np.array([0.5, 2.0]), np.array([0.5, 2.0, 9.0])[:2],
                  np.array([2.0, 9.0, 0.5])[::-2], np.array([0.5, 2.0], dtype=np.float32)):
        same_bytes(circuit.statevector(theta), expected)


# ---------------------------------------------------------------------------
# The diagonal instruction


def qubo_diagonal(rng, n):
    """A QUBO's energies: few distinct values, kept once each."""
    terms = [((rng.randrange(n), rng.randrange(n)), float(rng.randint(-3, 3))) for _ in range(2 * n)]
    return arrays.qubo_energies(terms, n)


@pytest.mark.parametrize("n_qubits", [0, 1, 2, 3, 6, 9])
@pytest.mark.parametrize("distinct", ["few", "every"])
def test_the_diagonal_instruction_matches_the_reference(rng, n_qubits, distinct):
    if distinct == "few":
        diagonal = list(qubo_diagonal(rng, n_qubits)) if n_qubits else [2.5]
    else:
        diagonal = [rng.uniform(-50, 50) for _ in range(2**n_qubits)]
        diagonal[:4] = [-0.0, 0.0, NAN, 1e300][: len(diagonal)]
    gates = random_parametric(rng, n_qubits, 25, diagonal_every=5) if n_qubits else [
        ("diagonal", [], [Parameter(0, 2.0)]), ("diagonal", [], [Parameter(3)])]
    circuit = ParametricCircuit(gates, n_qubits, diagonal=diagonal)
    for theta in ([rng.uniform(-3, 3) for _ in range(4)], [0.0, -0.0, 1.5, -2.0]):
        expected = reference_parametric.run(gates, n_qubits, diagonal, theta)
        same_bytes(circuit.statevector(theta), as_complex(expected), any_nan=True)


def test_many_distinct_diagonal_values_give_the_same_phases(rng):
    # Past 65536 distinct values the phases are computed per amplitude: the same
    # doubles, checked here against the formula with Python's cos and sin.
    n = 17
    diagonal = np.array([rng.uniform(-10, 10) for _ in range(2**n)])
    angle = 0.37
    circuit = ParametricCircuit([("h", [q], []) for q in range(n)] + [("diagonal", [], [Parameter(0)])], n, diagonal)
    state = circuit.statevector([angle])
    amplitude = arrays.run_statevector([("h", [q], []) for q in range(n)], n)
    cos = np.array([math.cos(angle * d) for d in diagonal])
    sin = -np.array([math.sin(angle * d) for d in diagonal])
    x, y = amplitude.real, amplitude.imag
    same_bytes(state, (x * cos - y * sin) + 1j * (x * sin + y * cos))


# ---------------------------------------------------------------------------
# Expectations


def plain_expectations(circuit, thetas, observable):
    return [reference_parametric.expectation(
        [(z.real, z.imag) for z in circuit.statevector(theta)], list(observable)) for theta in thetas]


@pytest.mark.parametrize("n_qubits", [0, 1, 2, 3, 4, 7, 10])
def test_expectations_sum_in_the_documented_order(rng, n_qubits):
    diagonal = qubo_diagonal(rng, n_qubits) if n_qubits else np.array([1.5])
    gates = random_parametric(rng, n_qubits, 30, diagonal_every=7) if n_qubits else [
        ("diagonal", [], [Parameter(3)])]
    circuit = ParametricCircuit(gates, n_qubits, diagonal)
    observable = np.array([rng.uniform(-1e3, 1e3) for _ in range(2**n_qubits)])
    thetas = np.array([[rng.uniform(-4, 4) for _ in range(4)] for _ in range(5)])
    values = circuit.expectations(thetas, observable)
    expected = plain_expectations(circuit, thetas, observable)
    same_bytes(values, np.array(expected), any_nan=True)


def test_expectations_of_awkward_observables_and_angles():
    circuit = ParametricCircuit([("h", [q], []) for q in range(4)] + [("ry", [2], [Parameter(0)])], 4)
    observable = np.array([1e308, 1e308, -1e308, NAN, -0.0, INF, 5e-324, 0.0] * 2)
    thetas = [[0.0], [NAN], [INF], [-0.0], [1e300]]
    expected = plain_expectations(circuit, thetas, observable)
    same_bytes(circuit.expectations(thetas, observable), np.array(expected), any_nan=True)


def test_no_rows_give_an_empty_array():
    circuit = ParametricCircuit([("rx", [0], [Parameter(0)])], 1)
    values = circuit.expectations(np.zeros((0, 1)), [1.0, -1.0])
    assert values.dtype == np.float64 and values.shape == (0,)
    assert ParametricCircuit([], 1).expectations([[], []], [1.0, 2.0]).tolist() == [1.0, 1.0]


def qaoa_circuit(n, layers=2):
    """Hadamards, then layers of the diagonal and an rx mixer, on a QUBO's energies:
    a constant prefix the batch runs once."""
    rng = random.Random(n)
    energies = qubo_diagonal(rng, n)
    gates = [("h", [q], []) for q in range(n)]
    for layer in range(layers):
        gates.append(("diagonal", [], [Parameter(2 * layer, -1.0)]))
        gates += [("rx", [q], [Parameter(2 * layer + 1, 2.0)]) for q in range(n)]
    return ParametricCircuit(gates, n, energies), energies


def rows_alone(circuit, thetas, observable):
    return np.concatenate([circuit.expectations(thetas[k:k + 1], observable) for k in range(len(thetas))])


def nan_with_payload(payload):
    return np.array([0x7FF8000000000000 | payload], dtype=np.uint64).view(np.float64)[0]


def split_triple_circuit():
    """A constant prefix that ends inside a cx, U, cx triple (which the engine runs
    as one pass) and NaNs of two payloads, so that the state depends on how the
    gates are split between calls of the engine."""
    gates = [("h", [q], []) for q in range(3)] + [("ry", [2], [nan_with_payload(0x13)])]
    gates += [("cx", [0, 1], []), ("ry", [1], [Parameter(0)]), ("cx", [0, 1], [])]
    return ParametricCircuit(gates, 3), np.arange(8.0)


@pytest.mark.parametrize("circuit", ["qaoa", "random", "split triple"])
def test_every_row_has_the_value_it_has_alone(rng, circuit):
    # A batch runs the constant prefix once and the rows on the pool; a row alone
    # runs it itself. The NaNs of several payloads would show any other split of
    # the gates between calls of the engine.
    if circuit == "qaoa":
        circuit, observable = qaoa_circuit(10)
    elif circuit == "random":
        circuit = ParametricCircuit(random_parametric(rng, 10, 60), 10)
        observable = np.array([rng.uniform(-5, 5) for _ in range(2**10)])
    else:
        circuit, observable = split_triple_circuit()
    thetas = np.array([[rng.uniform(-3, 3) for _ in range(circuit.n_parameters)] for _ in range(24)])
    thetas[3, 0], thetas[7, -1], thetas[9, 0] = nan_with_payload(5), NAN, nan_with_payload(0xC)
    same_bytes(circuit.expectations(thetas, observable), rows_alone(circuit, thetas, observable))


BATCH_CHILD = """
import os, sys
{affinity}
import numpy as np
sys.path.insert(0, {tests!r})
from test_parametric_circuit import qaoa_circuit
circuit, energies = qaoa_circuit(12)
thetas = np.linspace(-2.0, 2.0, 4 * 64).reshape(64, 4)
sys.stdout.write(circuit.expectations(thetas, energies).tobytes().hex())
"""


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="needs CPU affinity")
def test_the_batch_is_the_same_on_one_cpu_and_on_all():
    # The pool is made with one participant per CPU of the affinity mask.
    def run(affinity):
        code = BATCH_CHILD.format(affinity=affinity, tests=str(ROOT / "tests"))
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                              env={**os.environ, "PYTHONPATH": CHILD_PATH})
        assert done.returncode == 0, done.stderr
        return done.stdout

    one = run("os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})")
    assert one == run("") and len(one) == 64 * 16
    circuit, energies = qaoa_circuit(12)
    assert one == circuit.expectations(np.linspace(-2.0, 2.0, 4 * 64).reshape(64, 4), energies).tobytes().hex()


# ---------------------------------------------------------------------------
# Errors


def circuit_2():
    return ParametricCircuit([("h", [0], []), ("rx", [1], [Parameter(1)])], 2)


@pytest.mark.parametrize(
    "call, error, message",
    [
        # As run_statevector, at construction.
        (lambda: ParametricCircuit([], 25), SizeViolation, "SizeViolation: run_statevector requires n_qubits <= 24"),
        (lambda: ParametricCircuit([("H", [0], [])], 1), ValueError, "'H' is not a single-qubit gate"),
        (lambda: ParametricCircuit([("h", [0, 1], [])], 2), ValueError, "'h' is not a supported two-qubit gate"),
        (lambda: ParametricCircuit([("rx", [2], [Parameter(0)])], 2), ValueError,
         "qubit index 2 is out of range for 2 qubits"),
        (lambda: ParametricCircuit([("diagonal", [0], [1.0])], 1, [0.0, 1.0]), ValueError,
         "'diagonal' is not a single-qubit gate"),
        (lambda: ParametricCircuit([("diagonal", [], [1.0])], 1), ValueError,
         "a 'diagonal' instruction needs the circuit's diagonal, and none was given"),
        (lambda: ParametricCircuit([("rx", [0], ["a"])], 1), TypeError, "argument 'instructions': must be real number, not str"),
        # The diagonal.
        (lambda: ParametricCircuit([], 2, [1.0, 2.0, 3.0]), ValueError,
         "diagonal has 3 values, but a state of 2 qubits has 4 amplitudes"),
        (lambda: ParametricCircuit([], 2, np.zeros((2, 2))), ValueError,
         "diagonal must be one-dimensional, but has shape (2, 2)"),
        (lambda: ParametricCircuit([], 1, [1j, 0]), TypeError,
         "argument 'diagonal': an array of complex128 cannot be converted to float64"),
        (lambda: ParametricCircuit([], 1, [None, 0.0]), TypeError,
         "argument 'diagonal': an array of object cannot be converted to float64"),
        # theta.
        (lambda: circuit_2().statevector([0.5]), ValueError, "theta has 1 values, but the circuit has 2 parameters"),
        (lambda: circuit_2().statevector([0.5, 1.0, 2.0]), ValueError,
         "theta has 3 values, but the circuit has 2 parameters"),
        (lambda: circuit_2().statevector([[0.5, 1.0]]), ValueError,
         "theta must be one-dimensional, but has shape (1, 2)"),
        (lambda: circuit_2().statevector(0.5), ValueError, "theta must be one-dimensional, but has shape ()"),
        (lambda: circuit_2().statevector(["0.5", "1"]), TypeError,
         "argument 'theta': an array of <U3 cannot be converted to float64"),
        # thetas and the observable.
        (lambda: circuit_2().expectations([0.5, 1.0], [0.0] * 4), ValueError,
         "thetas must be two-dimensional, one row per parameter vector, but has shape (2,)"),
        (lambda: circuit_2().expectations([[0.5]], [0.0] * 4), ValueError,
         "thetas has 1 columns, but the circuit has 2 parameters"),
        (lambda: circuit_2().expectations([[0.5, 1.0], [0.5]], [0.0] * 4), ValueError,
         "thetas is not an array of numbers: setting an array element with a sequence. The requested array has an "
         "inhomogeneous shape after 1 dimensions. The detected shape was (2,) + inhomogeneous part."),
        (lambda: circuit_2().expectations([[0.5, 1.0]], [0.0] * 5), ValueError,
         "observable has 5 values, but a state of 2 qubits has 4 amplitudes"),
        (lambda: circuit_2().expectations([[0.5, 1.0]], np.zeros((4, 1))), ValueError,
         "observable must be one-dimensional, but has shape (4, 1)"),
        # Parameter.
        (lambda: Parameter(2**63), ValueError,
         "index 9223372036854775808 is beyond the largest parameter index, 9223372036854775807"),
        (lambda: Parameter(-1), OverflowError, None),
        (lambda: Parameter(0.5), TypeError, None),
        (lambda: Parameter(1, "2"), TypeError, None),
    ],
)
def test_errors(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message


def test_run_statevector_and_the_circuit_refuse_a_gate_list_alike(rng):
    # The first failing instruction decides, with run_statevector's class and message.
    for _ in range(50):
        gates = [random_instruction(rng, 3) for _ in range(4)]
        gates.insert(rng.randrange(5), rng.choice([("u", [0], [1.0]), ("rx", [1], []), ("cz", [], []),
                                                   ("bogus", [0], []), ("x", [7], [])]))
        outcomes = []
        for call in (lambda: arrays.run_statevector(gates, 3), lambda: ParametricCircuit(gates, 3)):
            try:
                call()
                outcomes.append(None)
            except BaseException as error:  # noqa: BLE001 - the internal faults too
                outcomes.append((type(error), str(error)))
        assert outcomes[0] == outcomes[1] and outcomes[0] is not None


def test_an_empty_diagonal_instruction_is_the_index_fault_of_a_missing_angle():
    with pytest.raises(BaseException) as caught:
        ParametricCircuit([("diagonal", [], [])], 1, [0.0, 1.0])
    with pytest.raises(ReferenceFault) as reference:
        reference_parametric.run([("diagonal", [], [])], 1, [0.0, 1.0], [])
    assert type(caught.value).__name__ == "InternalError" and str(caught.value) == str(reference.value)


def test_a_failed_call_leaves_the_circuit_usable():
    circuit, energies = qaoa_circuit(4)
    before = circuit.expectations([[0.1, 0.2, 0.3, 0.4]], energies)
    with pytest.raises(ValueError):
        circuit.expectations([[0.1, 0.2]], energies)
    same_bytes(circuit.expectations([[0.1, 0.2, 0.3, 0.4]], energies), before)


# ---------------------------------------------------------------------------
# The classes as values


def test_parameter_is_a_value():
    p = Parameter(3, 0.5)
    assert (p.index, p.scale, repr(p)) == (3, 0.5, "Parameter(index=3, scale=0.5)")
    assert repr(Parameter(0)) == "Parameter(index=0, scale=1)" and Parameter(0).scale == 1.0
    assert Parameter(index=2, scale=-0.0) == Parameter(2, -0.0)
    # Equal when they bind alike for every theta: the scales' bits decide.
    assert Parameter(2, 0.0) != Parameter(2, -0.0) and Parameter(1, NAN) == Parameter(1, NAN)
    assert Parameter(1) != Parameter(2) and Parameter(1) != 1 and (Parameter(1) == "x") is False
    assert len({Parameter(1, 2.0), Parameter(1, 2.0), Parameter(1, NAN), Parameter(1, NAN), Parameter(2)}) == 3
    with pytest.raises(TypeError):
        Parameter(1) < Parameter(2)  # noqa: B015 - only equality is defined
    with pytest.raises(AttributeError):
        p.index = 4


def test_the_circuit_pickles_and_copies_by_value():
    # The diagonal travels as the bytes of its float64 values.
    import _vesko_core

    circuit, energies = qaoa_circuit(6)
    assert _vesko_core._state(circuit)[1][2] == energies.tobytes()
    thetas = [[0.3, 0.2, 0.1, -0.5]]
    for copied in (pickle.loads(pickle.dumps(circuit, 5)), pickle.loads(pickle.dumps(circuit, 2))):
        assert type(copied) is ParametricCircuit and copied is not circuit and repr(copied) == repr(circuit)
        same_bytes(copied.expectations(thetas, energies), circuit.expectations(thetas, energies))
        same_bytes(copied.statevector(thetas[0]), circuit.statevector(thetas[0]))
    assert repr(circuit) == "ParametricCircuit(n_qubits=6, n_parameters=4, instructions=20)"


def expectations_of(circuit, thetas, observable):
    return circuit.expectations(thetas, observable)


def test_a_sweep_splits_over_a_process_pool():
    # The circuit travels to the workers by pickle; each half of the grid there
    # gives the values the whole grid gives here.
    circuit, energies = qaoa_circuit(8)
    thetas = np.linspace(-1.0, 1.0, 16 * 4).reshape(16, 4)
    with process_pool(2, "spawn") as pool:
        halves = [pool.submit(expectations_of, circuit, part, energies) for part in (thetas[:8], thetas[8:])]
        halves = [half.result(timeout=WAIT) for half in halves]
    same_bytes(np.concatenate(halves), circuit.expectations(thetas, energies))


def test_a_circuit_keeps_copies_of_its_arguments():
    diagonal = np.array([0.0, 1.0, 2.0, 3.0])
    gates = [("h", [0], []), ("h", [1], []), ("diagonal", [], [Parameter(0)])]
    circuit = ParametricCircuit(gates, 2, diagonal)
    before = circuit.statevector([0.4])
    diagonal[:] = 7.0
    gates[2] = ("x", [0], [])
    same_bytes(circuit.statevector([0.4]), before)


@pytest.mark.parametrize("documented", [Parameter, ParametricCircuit, ParametricCircuit.statevector,
                                        ParametricCircuit.expectations], ids=lambda entry: entry.__qualname__)
def test_docstring_examples_run(documented):
    import doctest

    test = doctest.DocTestParser().get_doctest(documented.__doc__, {}, documented.__qualname__, None, 0)
    assert test.examples
    report = []
    assert doctest.DocTestRunner().run(test, out=report.append, clear_globs=True).failed == 0, "".join(report)


def test_the_signatures():
    import inspect

    assert str(inspect.signature(Parameter)) == "(index, scale=1.0)"
    assert str(inspect.signature(ParametricCircuit)) == "(instructions, n_qubits, diagonal=None)"
    assert str(inspect.signature(ParametricCircuit.statevector)) == "(self, /, theta)"
    assert str(inspect.signature(ParametricCircuit.expectations)) == "(self, /, thetas, observable)"
    assert ParametricCircuit([], 1, diagonal=None).n_qubits == 1


@pytest.mark.not_under_sanitizer
@pytest.mark.not_under_emulation
def test_the_memory_check_counts_every_threads_state():
    # 20 qubits: 16 MiB a state. Room for two states but not for the three a batch
    # of two rows needs on two CPUs (one per thread and the shared prefix): the
    # batch is refused up front, naming the states, and a single row still runs.
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("one CPU: the batch needs fewer states")
    pytest.importorskip("resource")
    code = textwrap.dedent("""
        import resource, numpy as np
        import vesko_core_arrays as a
        n = 20
        circuit = a.ParametricCircuit([("h", [q], []) for q in range(n)] + [("rx", [0], [a.Parameter(0)])], n)
        observable = np.ones(2**n)
        circuit.expectations([[0.1], [0.2]], observable)  # the pool and the heap warmed up
        with open("/proc/self/statm") as statm:
            mapped = int(statm.read().split()[0]) * resource.getpagesize()
        room = mapped + 8 * 2**20 + 2 * 16 * 2**20 + 12 * 2**20
        resource.setrlimit(resource.RLIMIT_AS, (room, resource.RLIM_INFINITY))
        try:
            circuit.expectations([[0.1], [0.2]], observable)
            print("ran")
        except MemoryError as error:
            print(error)
        print(abs(circuit.expectations([[0.1]], observable)[0] - 1.0) < 1e-12)
    """)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "PYTHONPATH": CHILD_PATH})
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "cannot allocate 3 states of 20 qubits: it needs more memory than is available to the process", "True"]
