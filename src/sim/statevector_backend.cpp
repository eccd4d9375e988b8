// Dense statevector simulator: a gate list checked and compiled in order, then
// run by the blocked engine (statevector_engine) in the caller's storage.
#include "statevector_backend.hpp"

#include <cmath>

#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"

namespace vesko {
namespace {

// The double nearest 1/sqrt(2). Dividing 1.0 by the rounded root gives 0.7071067811865475 instead,
// which would change the low bits of h and t.
constexpr double inv_sqrt2 = 0.7071067811865476;

double param(const std::vector<double>& params, std::size_t position) {
    if (position >= params.size()) throw_index_fault(params.size(), position);
    return params[position];
}

// Checks before narrowing, so the cast loses nothing once n_qubits has passed
// check_statevector_size.
unsigned checked_qubit(std::uint64_t index, std::uint64_t n_qubits) {
    if (index >= n_qubits)
        throw ValueError("qubit index " + std::to_string(index) + " is out of range for " +
                         std::to_string(n_qubits) + " qubits");
    return static_cast<unsigned>(index);
}

}  // namespace

void check_statevector_size(std::uint64_t n_qubits, std::string_view function) {
    if (n_qubits > statevector_max_qubits)
        throw SizeViolation("SizeViolation: " + std::string(function) + " requires n_qubits <= " +
                            std::to_string(statevector_max_qubits));
}

// Entries are in row order m00, m01, m10, m11. An unknown name returns false with m untouched,
// which leaves the wording of the error to the caller.
bool single_qubit_matrix(std::string_view name, const std::vector<double>& params, GateMatrix& m) {
    constexpr double s = inv_sqrt2;
    if (name == "h") {
        m = {{s, 0.0}, {s, 0.0}, {s, 0.0}, {-s, 0.0}};
    } else if (name == "s") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}};
    } else if (name == "t") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {s, s}};
    } else if (name == "x") {
        m = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {0.0, 0.0}};
    } else if (name == "y") {
        m = {{0.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}, {0.0, 0.0}};
    } else if (name == "z") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {-1.0, 0.0}};
    } else if (name == "rx" || name == "ry" || name == "rz") {
        const double theta = param(params, 0);
        const double c = std::cos(theta * 0.5);
        const double sn = std::sin(theta * 0.5);
        if (name == "rx")
            m = {{c, 0.0}, {0.0, -sn}, {0.0, -sn}, {c, 0.0}};
        else if (name == "ry")
            m = {{c, 0.0}, {-sn, 0.0}, {sn, 0.0}, {c, 0.0}};
        else
            m = {{c, -sn}, {0.0, 0.0}, {0.0, 0.0}, {c, sn}};
    } else if (name == "u") {
        const double theta = param(params, 0);
        const double phi = param(params, 1);
        const double lambda = param(params, 2);
        const double c = std::cos(theta * 0.5);
        const double sn = std::sin(theta * 0.5);
        // The product is formed first and its parts negated below, which settles the signs of
        // zeros: for sn > 0 and lambda = 0 the imaginary part is +0.0 here and is stored as -0.0,
        // whereas a factor of -sn would give +0.0.
        const Complex m01 = multiply({sn, 0.0}, {std::cos(lambda), std::sin(lambda)});
        const double phi_plus_lambda = phi + lambda;
        m = {{c, 0.0},
             {-m01.re, -m01.im},
             multiply({std::cos(phi), std::sin(phi)}, {sn, 0.0}),
             multiply({std::cos(phi_plus_lambda), std::sin(phi_plus_lambda)}, {c, 0.0})};
    } else {
        return false;
    }
    return true;
}

// For one qubit the name and parameters are checked before the index, so an unknown gate on an
// out-of-range qubit reports the name.
CompiledGate compile_gate(const GateInstruction& instruction, std::uint64_t n_qubits) {
    const auto& qubits = instruction.qubit_indices;
    if (qubits.empty()) throw_index_fault(0, 0);
    CompiledGate gate{};
    // The number of indices picks the branch, not the name: cx with one index fails as not a
    // single-qubit gate, and h with two as an unsupported two-qubit gate.
    if (qubits.size() == 1) {
        if (!single_qubit_matrix(instruction.gate_name, instruction.params, gate.matrix))
            throw ValueError("'" + instruction.gate_name + "' is not a single-qubit gate");
        gate.kind = GateKind::single;
        gate.q0 = gate.q1 = checked_qubit(qubits[0], n_qubits);
        return gate;
    }
    const std::string_view name = instruction.gate_name;
    if (name == "cx")
        gate.kind = GateKind::cx;
    else if (name == "cz")
        gate.kind = GateKind::cz;
    else if (name == "swap")
        gate.kind = GateKind::swap;
    else
        throw ValueError("'" + instruction.gate_name + "' is not a supported two-qubit gate");
    // Equal indices pass: the engine then skips cx and swap, and cz negates the amplitudes with
    // that one bit set.
    gate.q0 = checked_qubit(qubits[0], n_qubits);
    gate.q1 = checked_qubit(qubits[1], n_qubits);
    return gate;
}

void run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits,
                     ResultStorage<double> storage) {
    check_statevector_size(n_qubits);
    std::vector<CompiledGate> gates;
    gates.reserve(instructions.size());
    // Every gate compiles before storage is requested, so a refused instruction leaves the
    // caller's storage unasked.
    for (const GateInstruction& instruction : instructions) gates.push_back(compile_gate(instruction, n_qubits));
    // Two doubles per amplitude: 24 qubits give 2 << 24 = 33554432 parts, or 256 MiB. The size
    // check above keeps the shift in range.
    const std::size_t n_parts = std::size_t{2} << n_qubits;
    require_memory(n_parts, storage.bytes_each(), 0, "the statevector");
    double* parts = storage(n_parts);
    // With true, the engine zeroes each block on its first visit and sets parts[0] to 1.0, so the
    // storage needs no clearing here; an empty gate list still gets one such pass.
    apply_gates(gates, parts, static_cast<unsigned>(n_qubits), true);
}

}  // namespace vesko
