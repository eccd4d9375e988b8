// Patch selection and circuit remapping.
#include "selector.hpp"

#include <unordered_map>

namespace vesko {

std::vector<PatchAssignment> select_patches(const std::vector<RankedVariable>& ranked,
                                            std::uint64_t physical_qubit_budget, std::uint64_t distance) {
    std::vector<PatchAssignment> assignments;
    std::uint64_t cost = 0;
    // A wrapped cost would grant blocks that are not distance*distance qubits:
    // a patch whose cost exceeds 2^64 - 1 fits no budget.
    if (__builtin_mul_overflow(distance, distance, &cost) || cost == 0) return assignments;
    std::uint64_t used = 0;
    for (const auto& entry : ranked) {
        std::uint64_t end = 0;
        // Likewise a block whose end would wrap past 2^64 - 1 does not fit.
        if (__builtin_add_overflow(used, cost, &end) || end > physical_qubit_budget) break;
        assignments.push_back({entry.first, distance, used, end});
        used = end;
    }
    return assignments;
}

std::vector<Gate> remap_circuit(std::vector<Gate> circuit, const std::vector<PatchAssignment>& assignments) {
    std::unordered_map<std::uint64_t, std::uint64_t> physical_of;
    physical_of.reserve(assignments.size());
    for (const auto& assignment : assignments) physical_of.insert_or_assign(assignment.logical_var, assignment.physical_start);
    if (physical_of.empty()) return circuit;
    for (auto& gate : circuit) {
        for (auto& operand : gate.second) {
            auto found = physical_of.find(operand);
            if (found != physical_of.end()) operand = found->second;
        }
    }
    return circuit;
}

std::string patch_assignment_repr(const PatchAssignment& assignment) {
    return "PatchAssignment(logical_var=" + std::to_string(assignment.logical_var) +
           ", distance=" + std::to_string(assignment.distance) +
           ", physical_qubits=" + std::to_string(assignment.physical_start) + ".." +
           std::to_string(assignment.physical_end) + ")";
}

}  // namespace vesko
