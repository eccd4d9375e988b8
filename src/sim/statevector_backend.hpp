// Dense statevector simulator for gate lists: the fast path of the package's
// pure-Python statevector simulator, equal to it bit for bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../runtime/result_storage.hpp"
#include "statevector_engine.hpp"

namespace vesko {

// One gate of a gate list, in execution order.
struct GateInstruction {
    std::string gate_name;
    std::vector<std::uint64_t> qubit_indices;
    std::vector<double> params;
};

constexpr std::uint64_t statevector_max_qubits = 24;

// SizeViolation for more than statevector_max_qubits qubits, named after `function`.
void check_statevector_size(std::uint64_t n_qubits, std::string_view function = "run_statevector");

// The matrix of the single-qubit gate `name` with its parameters; false for a
// name that is not a single-qubit gate. A missing parameter is an index fault.
bool single_qubit_matrix(std::string_view name, const std::vector<double>& params, GateMatrix& matrix);

// Checks one instruction exactly as running it would (the name, the qubits,
// the parameters) and compiles it.
CompiledGate compile_gate(const GateInstruction& instruction, std::uint64_t n_qubits);

// Runs the gate list on n_qubits qubits starting from basis state 0. The size
// limit and then every instruction, in order, are checked before anything
// runs; qubit indices at or above n_qubits are refused. Then the memory the
// result needs is checked (storage.bytes_each() a part), `parts` is asked
// for 2 * 2^n_qubits doubles, amplitude k being (parts[2k], parts[2k + 1]) =
// (real, imaginary) with qubit q as bit q of k, and the gates run there.
void run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits,
                     ResultStorage<double> parts);

}  // namespace vesko
