// Runs the statevector engine with a chosen block size, for the tests of the
// blocked execution (tests/test_statevector_blocks.py), which build this
// program from the kernel sources.
//
//   statevector_blocks run BLOCK_QUBITS [LANES] < circuit
//       writes the amplitudes' parts to stdout as raw doubles, in index order;
//       with LANES (2, 4 or 8), the kernels of registers of that many doubles,
//       whatever this processor's own are
//   statevector_blocks compare BLOCK_QUBITS... < circuit
//       runs the circuit with the whole state as one block (one pass per gate)
//       and with each block size given; prints "equal", or where the first
//       difference lies
//
// The circuit: a line with n_qubits, then one gate a line, "name|q0 q1 ...|p0 p1 ...",
// parameters as C99 hexadecimal floats (Python's float.hex()), "nan" or "inf".
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/statevector_backend.hpp"

namespace {

struct Circuit {
    unsigned n_qubits = 0;
    std::vector<vesko::CompiledGate> gates;
};

Circuit read_circuit() {
    Circuit circuit;
    std::string line;
    std::getline(std::cin, line);
    circuit.n_qubits = static_cast<unsigned>(std::stoul(line));
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        const std::size_t bar = line.find('|'), second_bar = line.find('|', bar + 1);
        vesko::GateInstruction instruction;
        instruction.gate_name = line.substr(0, bar);
        std::istringstream qubits(line.substr(bar + 1, second_bar - bar - 1));
        for (std::uint64_t q; qubits >> q;) instruction.qubit_indices.push_back(q);
        std::istringstream params(line.substr(second_bar + 1));
        for (std::string word; params >> word;) instruction.params.push_back(std::strtod(word.c_str(), nullptr));
        circuit.gates.push_back(vesko::compile_gate(instruction, circuit.n_qubits));
    }
    return circuit;
}

std::vector<double> run(const Circuit& circuit, unsigned block_qubits, unsigned lanes = 0) {
    std::vector<double> parts(std::size_t{2} << circuit.n_qubits, 12345.0);  // anything: the run starts from zero
    if (lanes)
        vesko::apply_gates_with_lanes(lanes, circuit.gates, parts.data(), circuit.n_qubits, true, nullptr, block_qubits);
    else
        vesko::apply_gates(circuit.gates, parts.data(), circuit.n_qubits, true, nullptr, block_qubits);
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: statevector_blocks run|compare BLOCK_QUBITS...\n");
        return 2;
    }
    const Circuit circuit = read_circuit();
    if (std::strcmp(argv[1], "run") == 0) {
        const unsigned lanes = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
        const std::vector<double> parts = run(circuit, static_cast<unsigned>(std::atoi(argv[2])), lanes);
        return std::fwrite(parts.data(), sizeof(double), parts.size(), stdout) == parts.size() ? 0 : 1;
    }
    const std::vector<double> whole = run(circuit, circuit.n_qubits);
    for (int arg = 2; arg < argc; ++arg) {
        const unsigned block_qubits = static_cast<unsigned>(std::atoi(argv[arg]));
        const std::vector<double> blocked = run(circuit, block_qubits);
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (std::bit_cast<std::uint64_t>(whole[k]) != std::bit_cast<std::uint64_t>(blocked[k]) &&
                !(whole[k] != whole[k] && blocked[k] != blocked[k])) {
                std::printf("blocks of 2^%u differ at part %zu: %a against %a\n", block_qubits, k, blocked[k], whole[k]);
                return 1;
            }
        }
    }
    std::printf("equal\n");
    return 0;
}
