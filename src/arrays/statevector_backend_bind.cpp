// The statevector simulator with its amplitudes as a complex128 array: the
// kernel runs the gates in the array's own storage.
#include "../sim/gate_instruction_bind.hpp"
#include "../sim/statevector_backend.hpp"
#include "../sim/statevector_backend_doc.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

// The kernel writes doubles and numpy reads them as complex128, two doubles to an amplitude: with
// n_qubits = 2, 8 doubles become an array of length 4.
py::Ref bind_run_statevector(std::vector<GateInstruction> instructions, std::uint64_t n_qubits) {
    py::numpy::ResultArray<double> parts(py::numpy::Element::complex128, "the statevector");
    run_statevector(instructions, n_qubits, parts);
    // The bytearray exists once the kernel has asked for it, so the wrapping has to follow the
    // run.
    return parts.array();
}

}  // namespace
}  // namespace vesko

// The name given here has to match its FUNCTION entry in the registry. In the example, h on qubit
// 0 followed by cx leaves equal weight on indices 0 and 3, the states with both bits clear or both
// set, hence the two values of 1/sqrt(2).
VESKO_FUNCTION(run_statevector, &vesko::bind_run_statevector,
               docstring_with(docs::run_statevector,
                   "Returns:\n"
                   "    complex128 array of 2**n_qubits amplitudes in index order, equal bit for bit to\n"
                   "    numpy.array([complex(re, im) for re, im in vesko_core.run_statevector(...)]).\n",
                   "    MemoryError: if the state would not fit in the memory available to the process.\n",
                   "Example:\n"
                   "    >>> import vesko_core_arrays\n"
                   "    >>> psi = vesko_core_arrays.run_statevector([(\"h\", [0], []), (\"cx\", [0, 1], [])], 2)\n"
                   "    >>> psi.dtype.name, psi.shape\n"
                   "    ('complex128', (4,))\n"
                   "    >>> psi.tolist()  # a Bell state\n"
                   "    [(0.7071067811865476+0j), 0j, 0j, (0.7071067811865476+0j)]\n"))
