// Construction of the rotated surface-code patch: plaquettes visited row by row
// from (-1, -1), even ones Z type and odd ones X type, corners in a fixed order.
#include "surface_code.hpp"

#include "../errors.hpp"

namespace vesko {

SurfaceCodePatch build_surface_code(std::uint64_t distance) {
    const std::uint64_t d = distance;
    // Every list is bounded by d*d entries; refuse sizes that cannot be
    // represented before any loop runs (d + 1 and d*d must not wrap).
    const std::size_t n_qubits = checked_size(d, d, "surface code patch");
    checked_size(n_qubits, sizeof(std::uint64_t), "surface code patch");

    SurfaceCodePatch patch;
    patch.distance = d;
    patch.data_qubits.reserve(n_qubits);
    for (std::uint64_t q = 0; q < n_qubits; ++q) patch.data_qubits.push_back(q);
    patch.logical_x.reserve(d);
    patch.logical_z.reserve(d);
    for (std::uint64_t k = 0; k < d; ++k) {
        patch.logical_x.push_back(k);
        patch.logical_z.push_back(k * d);
    }
    if (d < 2) return patch;  // no plaquette has two corners on the grid

    // At most d*d/2 supports per type (see the counts for odd and even d).
    patch.x_stabilizers.reserve(n_qubits / 2 + 1);
    patch.z_stabilizers.reserve(n_qubits / 2 + 1);

    // Plaquette (r, c) for r, c in -1 .. d-1 is visited as (row, col) = (r + 1, c + 1)
    // so that the loop counters stay unsigned; d >= 2 and d*d fits, so d + 1 does too.
    for (std::uint64_t row = 0; row <= d; ++row) {
        const bool top_or_bottom = row == 0 || row == d;
        for (std::uint64_t col = 0; col <= d; ++col) {
            // Corners (r, c), (r+1, c), (r, c+1), (r+1, c+1) in shifted coordinates:
            // grid row R = shifted row - 1 lies on the grid when 1 <= shifted row <= d.
            std::vector<std::uint64_t> support;
            support.reserve(4);
            const std::uint64_t corner_rows[4] = {row, row + 1, row, row + 1};
            const std::uint64_t corner_cols[4] = {col, col, col + 1, col + 1};
            for (int k = 0; k < 4; ++k) {
                if (corner_rows[k] >= 1 && corner_rows[k] <= d && corner_cols[k] >= 1 && corner_cols[k] <= d)
                    support.push_back((corner_rows[k] - 1) * d + (corner_cols[k] - 1));
            }
            // r + c = row + col - 2 has the parity of row + col.
            const bool even = (row + col) % 2 == 0;
            if (support.size() == 4) {
                (even ? patch.z_stabilizers : patch.x_stabilizers).push_back(std::move(support));
            } else if (support.size() == 2) {
                if (top_or_bottom) {
                    if (even) patch.z_stabilizers.push_back(std::move(support));
                } else if (!even) {
                    patch.x_stabilizers.push_back(std::move(support));
                }
            }
        }
    }
    return patch;
}

std::string surface_code_patch_repr(const SurfaceCodePatch& patch) {
    return "SurfaceCodePatch(distance=" + std::to_string(patch.distance) +
           ", data_qubits=" + std::to_string(patch.data_qubits.size()) + ")";
}

}  // namespace vesko
