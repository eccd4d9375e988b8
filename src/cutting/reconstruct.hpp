// Reconstruction of a cut circuit's expectation value from the count histograms
// of its sub-circuits and the coefficients of the joint QPD samples.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.hpp"

namespace vesko {

// Parity of a bitstring: the number of '1' characters modulo 2; every other
// character is ignored.
bool has_odd_parity(std::string_view bitstring) noexcept;

// Sum over the record's counts of +count (even parity) or -count (odd parity),
// each count as a double, starting from 0.0.
double signed_count_sum(const SubcircuitSampleCounts& record) noexcept;

// sum over coefficients c of c.coefficient * prod over labels l of
// E(record(c.sample_index, l)), with E = signed_count_sum / shots; summed from -0.0
// in coefficient order. Raises ValueError for an empty label list, a duplicate
// (sample, label) record, a missing record and a used record with shots == 0, in
// that order of checks. The terms are evaluated on the shared thread pool.
double reconstruct_expectation(std::span<const SubcircuitSampleCounts* const> counts,
                               std::span<const SampleCoefficient> coefficients,
                               std::span<const std::string> subcircuit_labels);

}  // namespace vesko
