"""Pure-Python reference of vesko_core_arrays' parametric circuits, written from
their documentation as plain loops: a gate list's Parameters bound to theta, the
"diagonal" instruction, and the expectation's order of summation. The other gates
are reference_statevector's."""

from reference_statevector import _cos, _index_fault, _mul, _sin, apply_gate


def bind(instructions, theta):
    """The gate list with each Parameter replaced by scale * theta[index]."""
    def value(param):
        return param.scale * theta[param.index] if hasattr(param, "scale") else param

    return [(name, qubits, [value(param) for param in params]) for name, qubits, params in instructions]


def apply_diagonal(state, angle, diagonal):
    """a_j <- a_j * (cos(angle * d_j), -sin(angle * d_j)), the amplitude first."""
    for j, d in enumerate(diagonal):
        turn = angle * d
        state[j] = _mul(state[j], (_cos(turn), -_sin(turn)))


def run(instructions, n_qubits, diagonal, theta):
    """The final state of a parametric circuit for `theta`, as (real, imag) pairs."""
    state = [(0.0, 0.0)] * (1 << n_qubits)
    state[0] = (1.0, 0.0)
    for name, qubits, params in bind(instructions, theta):
        if name == "diagonal" and not qubits:
            if not params:
                raise _index_fault(0, 0)
            apply_diagonal(state, params[0], diagonal)
        else:
            apply_gate(state, name, qubits, params)
    return state


def expectation(amplitudes, observable):
    """sum_j (re_j^2 + im_j^2) * o_j in eight partial sums: partial k, from 0.0,
    adds the terms of j = k (mod 8) in increasing j; then
    ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7))."""
    s = [0.0] * 8
    for j, ((re, im), o) in enumerate(zip(amplitudes, observable)):
        s[j % 8] = s[j % 8] + (re * re + im * im) * o
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))
