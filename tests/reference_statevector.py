"""Pure-Python reference of run_statevector, written from the contract as plain loops.

It runs each instruction as it comes, exactly as the package's simulator does, and
raises ReferenceFault where the native module raises its internal-error exception.
"""

import math

from vesko.exceptions import SizeViolation

INV_SQRT2 = 0.7071067811865476


class ReferenceFault(Exception):
    """Stands for the native module's internal-error exception."""


def _index_fault(length, index):
    return ReferenceFault(f"index out of bounds: the len is {length} but the index is {index}")


def _param(params, position):
    if position >= len(params):
        raise _index_fault(len(params), position)
    return params[position]


def _cos(x):
    # The C library's cos and sin give NaN for an infinite angle; math raises instead.
    return math.nan if math.isinf(x) else math.cos(x)


def _sin(x):
    return math.nan if math.isinf(x) else math.sin(x)


def _mul(a, b):
    x, y = a
    u, v = b
    return (x * u - y * v, x * v + y * u)


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def single_qubit_matrix(name, params):
    """(m00, m01, m10, m11) of a single-qubit gate, or None for an unknown name."""
    s = INV_SQRT2
    fixed = {
        "h": ((s, 0.0), (s, 0.0), (s, 0.0), (-s, 0.0)),
        "s": ((1.0, 0.0), (0.0, 0.0), (0.0, 0.0), (0.0, 1.0)),
        "t": ((1.0, 0.0), (0.0, 0.0), (0.0, 0.0), (s, s)),
        "x": ((0.0, 0.0), (1.0, 0.0), (1.0, 0.0), (0.0, 0.0)),
        "y": ((0.0, 0.0), (0.0, -1.0), (0.0, 1.0), (0.0, 0.0)),
        "z": ((1.0, 0.0), (0.0, 0.0), (0.0, 0.0), (-1.0, 0.0)),
    }
    if name in fixed:
        return fixed[name]
    if name in ("rx", "ry", "rz"):
        theta = _param(params, 0)
        c, sn = _cos(theta * 0.5), _sin(theta * 0.5)
        if name == "rx":
            return ((c, 0.0), (0.0, -sn), (0.0, -sn), (c, 0.0))
        if name == "ry":
            return ((c, 0.0), (-sn, 0.0), (sn, 0.0), (c, 0.0))
        return ((c, -sn), (0.0, 0.0), (0.0, 0.0), (c, sn))
    if name == "u":
        theta, phi, lam = _param(params, 0), _param(params, 1), _param(params, 2)
        c, sn = _cos(theta * 0.5), _sin(theta * 0.5)
        p01 = _mul((sn, 0.0), (_cos(lam), _sin(lam)))
        m10 = _mul((_cos(phi), _sin(phi)), (sn, 0.0))
        phi_lam = phi + lam
        m11 = _mul((_cos(phi_lam), _sin(phi_lam)), (c, 0.0))
        return ((c, 0.0), (-p01[0], -p01[1]), m10, m11)
    return None


def run_statevector(instructions, n_qubits):
    if n_qubits > 24:
        raise SizeViolation("SizeViolation: run_statevector requires n_qubits <= 24")
    state = [(0.0, 0.0)] * (1 << n_qubits)
    state[0] = (1.0, 0.0)
    for name, qubits, params in instructions:
        apply_gate(state, name, qubits, params)
    return state


def apply_gate(state, name, qubits, params):
    """Runs one instruction on `state` (a list of (real, imag) amplitudes) in place."""
    size = len(state)
    if len(qubits) == 0:
        raise _index_fault(0, 0)
    if len(qubits) == 1:
        matrix = single_qubit_matrix(name, params)
        if matrix is None:
            raise ValueError(f"'{name}' is not a single-qubit gate")
        m00, m01, m10, m11 = matrix
        half = 1 << qubits[0]
        for base in range(0, size, 2 * half):
            for j in range(base, base + half):
                a0, a1 = state[j], state[j + half]
                state[j] = _add(_mul(m01, a1), _mul(m00, a0))
                state[j + half] = _add(_mul(m11, a1), _mul(m10, a0))
        return
    if name not in ("cx", "cz", "swap"):
        raise ValueError(f"'{name}' is not a supported two-qubit gate")
    q0, q1 = qubits[0], qubits[1]
    b0, b1 = 1 << q0, 1 << q1
    for j in range(size):
        bit0, bit1 = (j >> q0) & 1, (j >> q1) & 1
        if name == "cx" and bit0 and not bit1:
            state[j], state[j + b1] = state[j + b1], state[j]
        elif name == "swap" and bit0 and not bit1:
            k = j - b0 + b1
            state[j], state[k] = state[k], state[j]
        elif name == "cz" and bit0 and bit1:
            state[j] = (-state[j][0], -state[j][1])
