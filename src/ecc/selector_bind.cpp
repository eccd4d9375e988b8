// Python registration of select_patches, remap_circuit and PatchAssignment.
#include "../binding/registry.hpp"
#include "selector.hpp"

// Exposes budgeted patch selection and the rewriting of circuits to match. Ranked variables go
// into select_patches, which returns assignment records, and remap_circuit takes those records and
// reads only logical_var and physical_start from them. No constructor is registered for the
// record, but its four fields form its saved state, in declaration order. The rewrite looks each
// operand up once and does not look up the result: if variable 4 maps to qubit 0 and variable 0
// maps to qubit 9, operand 4 becomes 0 and stays 0.
VESKO_CLASS(PatchAssignment,
    .doc("A QEC patch allocation for one logical variable.\n\n"
         "physical_start..physical_end is the contiguous, half-open block of physical qubits\n"
         "reserved for its surface-code patch of the given distance (distance * distance\n"
         "qubits). Instances come from select_patches and never change.")
    .readonly<&PatchAssignment::logical_var>("logical_var")
    .readonly<&PatchAssignment::distance>("distance")
    .readonly<&PatchAssignment::physical_start>("physical_start")
    .readonly<&PatchAssignment::physical_end>("physical_end")
    .repr<&patch_assignment_repr>()
    .state<&PatchAssignment::logical_var, &PatchAssignment::distance, &PatchAssignment::physical_start,
           &PatchAssignment::physical_end>("(logical_var, distance, physical_start, physical_end)"));

// The C++ function is registered directly, without a wrapper. In the example each patch costs 3 *
// 3 = 9 qubits, so the blocks end at 9 and 18; a third would end at 27, past the budget of 20, and
// the loop stops with 2 qubits unused. A block ending exactly at the budget is still granted. Both
// the cost and the block end are computed with overflow checks: distance 2^32 would cost 2^64,
// which does not fit in 64 bits, so the list comes back empty, as it does for distance 0.
VESKO_FUNCTION(select_patches, &vesko::select_patches,
               "select_patches(ranked, physical_qubit_budget, distance)\n--\n\n"
               "Greedily assign surface-code patches to the most critical variables until the\n"
               "physical-qubit budget runs out.\n\n"
               "ranked is expected in descending criticality (the output of qubo_criticality) and is\n"
               "not re-sorted, ties and unsorted input included; the weights are not used. Each patch\n"
               "costs distance * distance physical qubits and the blocks are laid out back to back from\n"
               "qubit 0 in grant order. Variables that do not fit in the remaining budget are skipped;\n"
               "since every patch costs the same, no later one fits either. A patch whose cost or\n"
               "block end would exceed 2**64 - 1 does not fit. Distance 0 gives no patches.\n\n"
               "Args:\n"
               "    ranked: sequence of (variable index, criticality weight) tuples.\n"
               "    physical_qubit_budget: number of physical qubits available.\n"
               "    distance: the code distance of every patch.\n\n"
               "Returns:\n"
               "    A list of PatchAssignment in grant order.\n"
               "\n"
               "Example:\n"
               "    >>> from vesko_core import ecc\n"
               "    >>> for patch in ecc.select_patches([(4, 9.0), (1, 5.0), (7, 2.0)], 20, distance=3):\n"
               "    ...     print(patch)\n"
               "    PatchAssignment(logical_var=4, distance=3, physical_qubits=0..9)\n"
               "    PatchAssignment(logical_var=1, distance=3, physical_qubits=9..18)\n")

VESKO_FUNCTION(remap_circuit, &vesko::remap_circuit,
               "remap_circuit(circuit, assignments)\n--\n\n"
               "Rewrite gate operand indices from logical variables to physical qubits.\n\n"
               "circuit is a list of (gate_name, operand_indices) pairs. Operands naming a logical\n"
               "variable with a patch assignment become that patch's representative physical qubit\n"
               "(its physical_start; the last assignment of a variable wins); all others pass through\n"
               "unchanged, and gate names, operand order and gate order are kept. It sits on the hot\n"
               "dispatch path, so it is a single linear pass with no allocation beyond the output.\n\n"
               "Args:\n"
               "    circuit: sequence of (str, sequence of int) tuples.\n"
               "    assignments: sequence of PatchAssignment.\n\n"
               "Returns:\n"
               "    A new list of (gate_name, operands) tuples.\n"
               "\n"
               "Example:\n"
               "    >>> from vesko_core import ecc\n"
               "    >>> assignments = ecc.select_patches([(4, 9.0), (1, 5.0)], 20, 3)\n"
               "    >>> ecc.remap_circuit([(\"cx\", [4, 1]), (\"h\", [7])], assignments)\n"
               "    [('cx', [0, 9]), ('h', [7])]\n")
