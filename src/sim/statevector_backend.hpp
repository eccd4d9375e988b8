// Dense statevector simulator for gate lists: the fast path of the package's
// pure-Python statevector simulator, equal to it bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../runtime/result_storage.hpp"

namespace vesko {

// One gate of a gate list, in execution order.
struct GateInstruction {
    std::string gate_name;
    std::vector<std::uint64_t> qubit_indices;
    std::vector<double> params;
};

constexpr std::uint64_t statevector_max_qubits = 24;

// Amplitude k is (parts[2k], parts[2k + 1]) = (real, imaginary); qubit q is bit q of k.
struct Statevector {
    struct FreeParts {
        void operator()(double* parts) const { std::free(parts); }
    };
    std::unique_ptr<double[], FreeParts> parts;
    std::size_t size = 0;  // number of amplitudes, 2^n_qubits
};

// Runs the gate list on n_qubits qubits starting from basis state 0. Every
// instruction is checked (in order) before the state is allocated, so a refused
// gate list costs no simulation; qubit indices at or above n_qubits are refused.
Statevector run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits);

// The same run in storage the caller provides: once every instruction has
// passed its checks, `parts` is asked for 2 * 2^n_qubits doubles (the same
// layout), and the initial state and every gate are written there.
void run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits,
                     ResultStorage<double> parts);

}  // namespace vesko
