// Grid placement and the constant drive schedule of the neutral-atom compiler.
#include "neutral_atom.hpp"

#include <cmath>

namespace vesko {

std::uint64_t grid_side(std::uint64_t n) noexcept {
    // Both steps in doubles, like the reference: side * side may fall short of n
    // only past 2**52 variables, where rows simply extend below the square.
    return static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
}

std::vector<SpatialCoordinates> grid_positions(std::uint64_t n_variables) {
    std::vector<SpatialCoordinates> positions;
    if (n_variables == 0) return positions;
    const std::uint64_t side = grid_side(n_variables);
    positions.reserve(n_variables);
    for (std::uint64_t k = 0; k < n_variables; ++k) {
        const double column = static_cast<double>(k % side);
        const double row = static_cast<double>(k / side);
        positions.push_back({column * kGridSpacing, row * kGridSpacing});
    }
    return positions;
}

RydbergControlParameters constant_rydberg_controls(std::vector<SpatialCoordinates> positions) {
    return {std::vector<double>(kScheduleSamples, kRabiAmplitude), std::vector<double>(kScheduleSamples, kDetuning),
            std::move(positions)};
}

}  // namespace vesko
