// Python registration of the statevector simulator.
#include "../binding/registry.hpp"
#include "gate_instruction_bind.hpp"
#include "statevector_backend.hpp"
#include "statevector_backend_doc.hpp"

namespace vesko {
namespace {

py::Ref bind_run_statevector(std::vector<GateInstruction> instructions, std::uint64_t n_qubits) {
    // Each part: half an amplitude's list slot and 2-tuple, and its own float.
    using namespace py::object_bytes;
    VectorStorage<double> parts((list_slot + pair) / 2 + float_value);
    run_statevector(instructions, n_qubits, parts);
    return py::Ref::steal(py::complex_pairs_to_list(parts.values.data(), parts.values.size() / 2));
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(run_statevector, &vesko::bind_run_statevector, docs::run_statevector)
