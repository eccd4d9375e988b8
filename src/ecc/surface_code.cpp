// Construction of the rotated surface-code patch: plaquettes visited row by row
// from (-1, -1), even ones Z type and odd ones X type, corners in a fixed order.
#include "surface_code.hpp"

#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"

namespace vesko {
namespace {

enum class PlaquetteKind { dropped, x_type, z_type };

struct Plaquette {
    PlaquetteKind kind = PlaquetteKind::dropped;
    std::uint64_t support[4] = {SurfaceCodePatch::no_qubit, SurfaceCodePatch::no_qubit, SurfaceCodePatch::no_qubit,
                                SurfaceCodePatch::no_qubit};
};

// Plaquette (r, c), r and c in -1 .. d-1, given as (row, col) = (r + 1, c + 1) so
// that the counters stay unsigned; needs d >= 2 with d*d representable.
Plaquette classify(std::uint64_t row, std::uint64_t col, std::uint64_t d) {
    Plaquette plaquette;
    // Corners (r, c), (r+1, c), (r, c+1), (r+1, c+1) in shifted coordinates: a
    // shifted coordinate s lies on the grid when 1 <= s <= d.
    const std::uint64_t corner_rows[4] = {row, row + 1, row, row + 1};
    const std::uint64_t corner_cols[4] = {col, col, col + 1, col + 1};
    unsigned size = 0;
    for (int k = 0; k < 4; ++k) {
        if (corner_rows[k] >= 1 && corner_rows[k] <= d && corner_cols[k] >= 1 && corner_cols[k] <= d)
            plaquette.support[size++] = (corner_rows[k] - 1) * d + (corner_cols[k] - 1);
    }
    const bool even = (row + col) % 2 == 0;  // r + c = row + col - 2
    if (size == 4) {
        plaquette.kind = even ? PlaquetteKind::z_type : PlaquetteKind::x_type;
    } else if (size == 2) {
        // Top and bottom edges carry only Z supports, left and right edges only X.
        const bool top_or_bottom = row == 0 || row == d;
        if (top_or_bottom && even) plaquette.kind = PlaquetteKind::z_type;
        if (!top_or_bottom && !even) plaquette.kind = PlaquetteKind::x_type;
    }
    return plaquette;
}

}  // namespace

SurfaceCodePatch build_surface_code(std::uint64_t distance) {
    const std::uint64_t d = distance;
    SurfaceCodePatch patch;
    patch.distance = d;
    // The largest list the patch reads back holds d*d entries, and its reads
    // compute k*d + column: refuse distances where that product wraps.
    const std::size_t n_qubits = checked_size(d, d, "the surface code patch");
    checked_size(n_qubits, sizeof(std::uint64_t), "the surface code patch");
    // Four slots per support, d*d - 1 supports.
    require_memory(n_qubits, 4 * sizeof(std::uint64_t), 0, "the surface code patch");
    if (d < 2) return patch;  // no plaquette has two corners on the grid

    // d*d - 1 supports in all: d*d/2 of X type, the rest Z (for odd d both
    // (d*d-1)/2, for even d one Z fewer). Allocated at once, before any work, so
    // that a patch too large for memory fails here.
    patch.n_x_stabilizers = n_qubits / 2;
    patch.n_z_stabilizers = n_qubits - 1 - patch.n_x_stabilizers;
    patch.support_slots.resize(checked_size(n_qubits - 1, 4 * sizeof(std::uint64_t), "the surface code patch") /
                               sizeof(std::uint64_t));

    std::uint64_t next_x = 0;
    std::uint64_t next_z = patch.n_x_stabilizers;
    for (std::uint64_t row = 0; row <= d; ++row) {
        for (std::uint64_t col = 0; col <= d; ++col) {
            const Plaquette plaquette = classify(row, col, d);
            if (plaquette.kind == PlaquetteKind::dropped) continue;
            std::uint64_t& next = plaquette.kind == PlaquetteKind::x_type ? next_x : next_z;
            const std::uint64_t end = plaquette.kind == PlaquetteKind::x_type ? patch.n_x_stabilizers : n_qubits - 1;
            if (next >= end) throw_index_fault(end, next);
            for (int k = 0; k < 4; ++k) patch.support_slots[4 * next + k] = plaquette.support[k];
            ++next;
        }
    }
    if (next_x != patch.n_x_stabilizers || next_z != n_qubits - 1)
        throw InternalFault("surface code patch built a different number of stabilizers than it counted");
    return patch;
}

std::string surface_code_patch_repr(const SurfaceCodePatch& patch) {
    return "SurfaceCodePatch(distance=" + std::to_string(patch.distance) +
           ", data_qubits=" + std::to_string(patch.n_data_qubits()) + ")";
}

}  // namespace vesko
