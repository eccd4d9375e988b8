// Python registration of the statevector simulator.
#include "../binding/registry.hpp"
#include "gate_instruction_bind.hpp"
#include "statevector_backend.hpp"
#include "statevector_backend_doc.hpp"

namespace vesko {
namespace {

py::Ref bind_run_statevector(std::vector<GateInstruction> instructions, std::uint64_t n_qubits) {
    const Statevector state = run_statevector(instructions, n_qubits);
    return py::Ref::steal(py::complex_pairs_to_list(state.parts.get(), state.size));
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(run_statevector, &vesko::bind_run_statevector, docs::run_statevector)
