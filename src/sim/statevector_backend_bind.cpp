// Python registration of the statevector simulator.
#include <cstdlib>
#include <memory>

#include "../binding/registry.hpp"
#include "../runtime/memory.hpp"
#include "gate_instruction_bind.hpp"
#include "statevector_backend.hpp"
#include "statevector_backend_doc.hpp"

namespace vesko {
namespace {

py::Ref bind_run_statevector(std::vector<GateInstruction> instructions, std::uint64_t n_qubits) {
    struct FreeParts {
        void operator()(double* parts) const { std::free(parts); }
    };
    std::unique_ptr<double[], FreeParts> parts;
    std::size_t n_parts = 0;
    auto allocate = [&](std::size_t count) {
        // Each amplitude: 16 bytes here, then a list slot, a 2-tuple and two
        // floats in the result; refused at once when all that cannot fit.
        require_memory(count / 2, 16 + 8 + 56 + 2 * 24, 0, "the statevector");
        parts.reset(static_cast<double*>(std::malloc(count * sizeof(double))));
        if (!parts) throw std::bad_alloc();
        n_parts = count;
        return parts.get();
    };
    run_statevector(instructions, n_qubits, allocate);
    return py::Ref::steal(py::complex_pairs_to_list(parts.get(), n_parts / 2));
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(run_statevector, &vesko::bind_run_statevector, docs::run_statevector)
