// Budgeted surface-code patch selection for the most critical variables, and
// the rewrite of gate operands from logical variables to physical qubits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../codesign/scoring.hpp"  // RankedVariable: the criticality ranking is what selection takes

namespace vesko {

struct PatchAssignment {
    std::uint64_t logical_var;
    std::uint64_t distance;
    std::uint64_t physical_start;
    std::uint64_t physical_end;  // one past the block's last qubit
};

using Gate = std::pair<std::string, std::vector<std::uint64_t>>;

// Grants blocks of distance*distance qubits back to back from qubit 0 in ranking
// order while they fit in the budget. A cost or block end past 2^64 - 1 does
// not fit.
std::vector<PatchAssignment> select_patches(const std::vector<RankedVariable>& ranked,
                                            std::uint64_t physical_qubit_budget, std::uint64_t distance);

// Replaces each operand that names an assigned variable by its block's first
// qubit (the last assignment of a variable wins); rewrites `circuit` in place.
std::vector<Gate> remap_circuit(std::vector<Gate> circuit, const std::vector<PatchAssignment>& assignments);

std::string patch_assignment_repr(const PatchAssignment& assignment);

}  // namespace vesko
