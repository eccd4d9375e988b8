// The docstring of run_statevector, which both modules' declarations take: vesko_core's
// as it is, vesko_core_arrays's with the blocks its numpy results change.
#pragma once

namespace vesko::py::docs {

// CPython takes the first line, up to the "--" and the blank line after it, as the text signature,
// so that layout must stay. The limit of 24 is typed out here and has to follow
// statevector_max_qubits by hand, just as the gate names follow single_qubit_matrix and
// compile_gate. The errors mirror run_statevector's order: size, then each gate, then memory. In
// the example, h on qubit 0 splits the state between indices 0 and 1; cx with control 0 and target
// 1 then moves index 1 to index 3, which leaves 0.7071067811865476 in the first and last entries.
inline constexpr char run_statevector[] =
    "run_statevector(instructions, n_qubits)\n--\n\n"
    "Run a gate list on a dense statevector and return the final amplitudes.\n\n"
    "The state starts in the basis state of index 0 and the gates run in list order,\n"
    "each applied in place, exactly as the package's pure-Python statevector simulator\n"
    "applies them (same formulas, same rounding, signed zeros included). In amplitude\n"
    "index k, qubit q is bit (k >> q) & 1: qubit 0 is the least significant bit.\n\n"
    "Single-qubit gates (one qubit index): h, s, t, x, y, z, rx(theta), ry(theta),\n"
    "rz(theta) and u(theta, phi, lambda). Two-qubit gates (two or more indices, the\n"
    "first two used): cx (control first, target second), cz and swap. Names are\n"
    "case-sensitive; parameters beyond those a gate uses are ignored.\n\n"
    "Args:\n"
    "    instructions: sequence of (gate_name, qubit_indices, params) tuples.\n"
    "    n_qubits: number of qubits, at most 24.\n\n"
    "Returns:\n"
    "    list of 2**n_qubits (real, imag) float tuples in amplitude-index order.\n\n"
    "Raises:\n"
    "    SizeViolation: if n_qubits > 24 (before any gate is looked at).\n"
    "    ValueError: for an unsupported gate name, or a qubit index at or above\n"
    "        n_qubits. Every gate is checked, in order, before the state is built.\n"
    "    MemoryError: if the state and its result list would not fit in the memory\n"
    "        available to the process.\n"
    "An empty qubit list, or a rotation or u gate missing an angle, is an internal fault\n"
    "(\"index out of bounds\"), as in the reference implementation.\n"
    "\n"
    "Example:\n"
    "    >>> import vesko_core\n"
    "    >>> vesko_core.run_statevector([(\"h\", [0], []), (\"cx\", [0, 1], [])], 2)  # a Bell state\n"
    "    [(0.7071067811865476, 0.0), (0.0, 0.0), (0.0, 0.0), (0.7071067811865476, 0.0)]\n";

}  // namespace vesko::py::docs
