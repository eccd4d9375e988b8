// The rotated surface-code patch of one logical qubit: data qubits on a d x d
// grid, X and Z stabilizer supports and the two logical operators.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesko {

// The patch's lists are derived from d except the stabilizer supports, which
// live in one block (X supports, then Z supports, four slots each, unused slots
// holding no_qubit) so that a patch too large for memory fails in a single
// allocation instead of after millions of small ones.
struct SurfaceCodePatch {
    static constexpr std::uint64_t no_qubit = ~std::uint64_t{0};

    std::uint64_t distance = 0;
    std::uint64_t n_x_stabilizers = 0;
    std::uint64_t n_z_stabilizers = 0;
    std::vector<std::uint64_t> support_slots;

    std::uint64_t n_data_qubits() const { return distance * distance; }
    // Support k of the X (or Z) list: 2 or 4 qubit indices in corner order.
    std::span<const std::uint64_t> x_support(std::uint64_t k) const { return support(k); }
    std::span<const std::uint64_t> z_support(std::uint64_t k) const { return support(n_x_stabilizers + k); }

private:
    std::span<const std::uint64_t> support(std::uint64_t slot) const {
        const std::uint64_t* first = support_slots.data() + 4 * slot;
        return {first, first[2] == no_qubit ? std::size_t{2} : std::size_t{4}};
    }
};

// Builds the patch of distance d; MemoryError when it cannot be stored.
SurfaceCodePatch build_surface_code(std::uint64_t distance);

std::string surface_code_patch_repr(const SurfaceCodePatch& patch);

}  // namespace vesko
