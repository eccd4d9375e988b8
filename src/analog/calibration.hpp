// Calibration corrections: pre-distort analog control values so that, after the
// hardware's measured errors act on them, the executed values hit the targets.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "../codesign/qubo.hpp"

namespace vesko {

// A measured detuning offset of one site.
using SiteOffset = std::pair<std::uint64_t, double>;

// Smallest denominator a fractional-error correction divides by.
inline constexpr double kCorrectionFloor = 0.01;

// max(1.0 + error, 0.01), the sum rounded first; a NaN sum gives the floor.
inline double correction_denominator(double error) {
    double sum = 1.0 + error;
    return sum >= kCorrectionFloor ? sum : kCorrectionFloor;
}

// result[i] = detunings[i] - (last offset recorded for site i, else 0.0).
std::vector<double> apply_detuning_correction(const std::vector<double>& detunings,
                                              const std::vector<SiteOffset>& offsets);

// Each ((i, j), J) becomes ((i, j), J / denominator(error of the ordered key (i, j))),
// or J / 1.0 when no error is recorded for that key; the last error of a key wins.
std::vector<QuboTerm> apply_coupling_correction(const std::vector<QuboTerm>& couplings,
                                                const std::vector<QuboTerm>& errors);

inline double apply_rabi_correction(double rabi_frequency, double global_rabi_error) {
    return rabi_frequency / correction_denominator(global_rabi_error);
}

}  // namespace vesko
