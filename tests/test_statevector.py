"""run_statevector: exact amplitudes against the pure-Python reference, and its errors."""

import math
import random

import numpy as np
import pytest
import vesko_core
from reference_statevector import ReferenceFault, single_qubit_matrix
from reference_statevector import run_statevector as reference_run
from vesko.exceptions import SizeViolation

SINGLE = ["h", "s", "t", "x", "y", "z", "rx", "ry", "rz", "u"]
TWO = ["cx", "cz", "swap"]


def exact(amplitudes):
    """Amplitudes as hex text, so signed zeros and every last bit count."""
    return [(re.hex(), im.hex()) for re, im in amplitudes]


def random_angle(rng):
    return rng.uniform(-4 * math.pi, 4 * math.pi)


def random_instruction(rng, n_qubits):
    if n_qubits >= 1 and (n_qubits == 1 or rng.random() < 0.6):
        name = rng.choice(SINGLE)
        n_params = {"rx": 1, "ry": 1, "rz": 1, "u": 3}.get(name, 0) + rng.choice([0, 0, 1])
        return (name, [rng.randrange(n_qubits)], [random_angle(rng) for _ in range(n_params)])
    qubits = [rng.randrange(n_qubits) for _ in range(rng.choice([2, 2, 2, 3]))]
    return (rng.choice(TWO), qubits, [])


def random_circuit(rng, n_qubits, n_gates):
    # Start with a layer of Hadamards so that every amplitude is in play.
    gates = [("h", [q], []) for q in range(n_qubits)]
    return gates + [random_instruction(rng, n_qubits) for _ in range(n_gates)]


@pytest.mark.parametrize(
    "instructions, n_qubits, expected",
    [
        ([], 2, [(1.0, 0.0), (0.0, 0.0), (0.0, 0.0), (0.0, 0.0)]),
        ([], 0, [(1.0, 0.0)]),
        ([("x", [1], [])], 2, [(0.0, 0.0), (0.0, 0.0), (1.0, 0.0), (0.0, 0.0)]),
        ([("h", [0], [])], 1, [(0.7071067811865476, 0.0), (0.7071067811865476, 0.0)]),
        ([("x", [0], []), ("cx", [0, 1], [])], 2, [(0.0, 0.0)] * 3 + [(1.0, 0.0)]),
        ([("x", [0], []), ("cx", [0, 1], []), ("cz", [0, 1], [])], 2, [(0.0, 0.0)] * 3 + [(-1.0, -0.0)]),
        ([("rx", [0], [math.pi])], 1, [(math.cos(math.pi / 2), 0.0), (0.0, -1.0)]),
        # swap moves |01> (qubit 0 set) to |10>; a swap or cx on one qubit changes nothing.
        ([("x", [0], []), ("swap", [0, 1], [])], 2, [(0.0, 0.0), (0.0, 0.0), (1.0, 0.0), (0.0, 0.0)]),
        ([("x", [0], []), ("swap", [0, 0], []), ("cx", [0, 0], [])], 1, [(0.0, 0.0), (1.0, 0.0)]),
        # cz on one qubit negates the amplitudes whose bit is set, +0.0 included.
        ([("h", [0], []), ("cz", [0, 0], [])], 1, [(0.7071067811865476, 0.0), (-0.7071067811865476, -0.0)]),
    ],
)
def test_documented_cases(instructions, n_qubits, expected):
    result = vesko_core.run_statevector(instructions, n_qubits)
    assert exact(result) == exact(expected)
    assert exact(reference_run(instructions, n_qubits)) == exact(expected)


@pytest.mark.parametrize("n_qubits", range(1, 9))
def test_random_circuits_match_reference_bit_for_bit(n_qubits):
    rng = random.Random(4100 + n_qubits)
    for _ in range(6):
        circuit = random_circuit(rng, n_qubits, rng.randrange(1, 40))
        assert exact(vesko_core.run_statevector(circuit, n_qubits)) == exact(reference_run(circuit, n_qubits))


def test_every_gate_on_every_qubit_position():
    # Each gate alone on each qubit of 5 (single-qubit gates) or each ordered pair
    # (two-qubit gates), from a state where all amplitudes differ.
    rng = random.Random(7)
    n = 5
    prefix = random_circuit(rng, n, 30)
    gates = [(name, [q], [random_angle(rng) for _ in range(3)]) for name in SINGLE for q in range(n)]
    gates += [(name, [a, b], []) for name in TWO for a in range(n) for b in range(n)]
    for gate in gates:
        circuit = prefix + [gate]
        assert exact(vesko_core.run_statevector(circuit, n)) == exact(reference_run(circuit, n)), gate


def numpy_statevector(instructions, n_qubits):
    """The reference's formulas, each applied to all its pairs at once with numpy:
    every operation is the same IEEE one in the same order, so the bits agree."""
    size = 1 << n_qubits
    re, im = np.zeros(size), np.zeros(size)
    re[0] = 1.0
    index = np.arange(size)
    for name, qubits, params in instructions:
        if len(qubits) == 1:
            m00, m01, m10, m11 = single_qubit_matrix(name, params)
            half = 1 << qubits[0]
            r, i = re.reshape(-1, 2, half), im.reshape(-1, 2, half)
            a0r, a0i, a1r, a1i = r[:, 0].copy(), i[:, 0].copy(), r[:, 1].copy(), i[:, 1].copy()
            for row, (mx, ma) in enumerate([(m01, m00), (m11, m10)]):
                r[:, row] = (mx[0] * a1r - mx[1] * a1i) + (ma[0] * a0r - ma[1] * a0i)
                i[:, row] = (mx[0] * a1i + mx[1] * a1r) + (ma[0] * a0i + ma[1] * a0r)
            continue
        q0, q1 = qubits[0], qubits[1]
        bit0, bit1 = (index >> q0) & 1 == 1, (index >> q1) & 1 == 1
        if name == "cz":
            j = index[bit0 & bit1]
            re[j], im[j] = -re[j], -im[j]
            continue
        j = index[bit0 & ~bit1]
        k = j + (1 << q1) if name == "cx" else j - (1 << q0) + (1 << q1)
        for part in (re, im):
            part[j], part[k] = part[k].copy(), part[j].copy()
    return list(zip(re.tolist(), im.tolist()))


def test_states_larger_than_a_slice_match_the_formulas_bit_for_bit():
    # Gates reach a large state a slice of 2^16 amplitudes at a time: every gate
    # on the lowest qubits and on those at or above the slice length, and every
    # pairing of them, from a state where all amplitudes differ.
    rng = random.Random(18)
    small = random_circuit(rng, 6, 60)
    assert exact(numpy_statevector(small, 6)) == exact(reference_run(small, 6))
    n = 18
    positions = [0, 1, 15, 16, 17]
    gates = [(name, [q], [random_angle(rng) for _ in range(3)]) for name in SINGLE for q in positions]
    gates += [(name, [a, b], []) for name in TWO for a in positions for b in positions]
    rng.shuffle(gates)
    circuit = random_circuit(rng, n, 20) + gates
    assert exact(vesko_core.run_statevector(circuit, n)) == exact(numpy_statevector(circuit, n))


@pytest.mark.parametrize("angle", [math.nan, math.inf, -math.inf, -0.0, 1e300])
def test_unvalidated_angles_flow_through_cos_and_sin(angle):
    circuit = [("h", [0], []), ("h", [1], []), ("rx", [0], [angle]), ("u", [1], [0.3, angle, 1.1]), ("rz", [1], [angle])]
    assert exact(vesko_core.run_statevector(circuit, 2)) == exact(reference_run(circuit, 2))


def test_accepts_any_sequences_and_integer_parameters():
    circuit = [("h", (0,), ()), ("rz", range(1), [1]), ("u", [0], (1, 2, 3)), ("cx", b"\x00\x01\x02", [])]
    assert vesko_core.run_statevector(circuit, 2) == reference_run(
        [("h", [0], []), ("rz", [0], [1.0]), ("u", [0], [1.0, 2.0, 3.0]), ("cx", [0, 1], [])], 2
    )


def test_largest_state_is_reachable_and_starts_at_basis_zero():
    result = vesko_core.run_statevector([("x", [23], [])], 24)
    assert len(result) == 1 << 24
    assert result[1 << 23] == (1.0, 0.0)
    assert result[0] == (0.0, 0.0) and result[-1] == (0.0, 0.0)


@pytest.mark.parametrize(
    "instructions, n_qubits, message",
    [
        ([("H", [0], [])], 1, "'H' is not a single-qubit gate"),
        ([("cx", [0], [])], 1, "'cx' is not a single-qubit gate"),
        ([("h", [0, 1], [])], 2, "'h' is not a supported two-qubit gate"),
        ([("CX", [0, 1], [])], 2, "'CX' is not a supported two-qubit gate"),
        # Qubit indices at or above n_qubits are refused up front, before any gate runs.
        ([("h", [2], [])], 2, "qubit index 2 is out of range for 2 qubits"),
        ([("h", [0], [])], 0, "qubit index 0 is out of range for 0 qubits"),
        ([("cx", [0, 64], [])], 3, "qubit index 64 is out of range for 3 qubits"),
        ([("cz", [2**64 - 1, 0], [])], 3, "qubit index 18446744073709551615 is out of range for 3 qubits"),
        ([("swap", [0, 1, 99], [])], 1, "qubit index 1 is out of range for 1 qubits"),
        # Every gate is checked in list order, so the first faulty gate decides.
        ([("h", [0], []), ("h", [5], []), ("H", [0], [])], 2, "qubit index 5 is out of range for 2 qubits"),
        ([("h", [0], []), ("H", [0], []), ("h", [5], [])], 2, "'H' is not a single-qubit gate"),
    ],
)
def test_value_errors(instructions, n_qubits, message):
    with pytest.raises(ValueError) as caught:
        vesko_core.run_statevector(instructions, n_qubits)
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "instruction, message",
    [
        (("h", [], []), "index out of bounds: the len is 0 but the index is 0"),
        (("rx", [0], []), "index out of bounds: the len is 0 but the index is 0"),
        (("u", [0], [1.0, 2.0]), "index out of bounds: the len is 2 but the index is 2"),
        (("u", [0], [1.0]), "index out of bounds: the len is 1 but the index is 1"),
    ],
)
def test_internal_faults_match_reference(instruction, message):
    with pytest.raises(BaseException) as caught:
        vesko_core.run_statevector([("x", [0], []), instruction], 1)
    assert type(caught.value).__qualname__ == "InternalError"
    assert not isinstance(caught.value, Exception)
    assert caught.value.args == (message,)
    with pytest.raises(ReferenceFault, match="^" + message + "$"):
        reference_run([instruction], 1)


def test_size_limit_comes_before_any_gate():
    with pytest.raises(SizeViolation) as caught:
        vesko_core.run_statevector([("bogus", [99], [])], 25)
    assert caught.value.args == ("SizeViolation: run_statevector requires n_qubits <= 24",)


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (([("h", "0", [])], 1), TypeError, "argument 'instructions': a str is not accepted where a sequence is expected"),
        (([["h", [0], []]], 1), TypeError, "argument 'instructions': 'list' object cannot be converted to 'PyTuple'"),
        (([("h", [0])], 1), ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (([(0, [0], [])], 1), TypeError, "argument 'instructions': 'int' object cannot be converted to 'PyString'"),
        (([("h", [-1], [])], 1), OverflowError, None),
        (([], 1.0), TypeError, None),
    ],
)
def test_conversion_errors(arguments, error, message):
    with pytest.raises(error) as caught:
        vesko_core.run_statevector(*arguments)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message
