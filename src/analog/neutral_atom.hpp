// Neutral-atom compilation: one atom per logical variable on a square grid, and
// a constant Rydberg drive schedule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesko {

// One atom position, in units of the grid spacing's length.
struct SpatialCoordinates {
    double x;
    double y;
};

// A drive schedule: omega and delta per time sample, and the atom positions.
// Nothing ties the three lengths together.
struct RydbergControlParameters {
    std::vector<double> omega;
    std::vector<double> delta;
    std::vector<SpatialCoordinates> atom_positions;
};

// The compiler itself holds nothing.
struct NeutralAtomCompiler {};

inline constexpr double kGridSpacing = 5.0;
inline constexpr std::size_t kScheduleSamples = 100;
inline constexpr double kRabiAmplitude = 1.0;
inline constexpr double kDetuning = 0.5;

// ceil(sqrt(n)) computed in doubles, as the reference implementation does; 0 for n == 0.
std::uint64_t grid_side(std::uint64_t n) noexcept;

// Variable k at column k mod side and row k div side, both times the spacing.
std::vector<SpatialCoordinates> grid_positions(std::uint64_t n_variables);

// 100 samples of amplitude 1.0 and detuning 0.5, with the given positions.
RydbergControlParameters constant_rydberg_controls(std::vector<SpatialCoordinates> positions);

}  // namespace vesko
