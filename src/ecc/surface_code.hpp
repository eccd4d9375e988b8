// The rotated surface-code patch of one logical qubit: data qubits on a d x d
// grid, X and Z stabilizer supports and the two logical operators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesko {

struct SurfaceCodePatch {
    using is_module_class = void;
    std::uint64_t distance;
    std::vector<std::uint64_t> data_qubits;
    std::vector<std::vector<std::uint64_t>> x_stabilizers;
    std::vector<std::vector<std::uint64_t>> z_stabilizers;
    std::vector<std::uint64_t> logical_x;
    std::vector<std::uint64_t> logical_z;
};

// Builds the patch of distance d; MemoryError when d*d qubits cannot be stored.
SurfaceCodePatch build_surface_code(std::uint64_t distance);

std::string surface_code_patch_repr(const SurfaceCodePatch& patch);

}  // namespace vesko
