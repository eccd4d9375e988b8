// Reconstruction of a cut circuit's expectation value from the count histograms
// of its sub-circuits and the coefficients of the joint QPD samples.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "records.hpp"

namespace vesko {

// sum over coefficients c of c.coefficient * prod over labels l of
// E(record(c.sample_index, l)), with E = signed_count_total / shots; summed from -0.0
// in coefficient order. Raises ValueError for an empty label list, a duplicate
// (sample, label) record, a missing record and a used record with shots == 0, in
// that order of checks. The terms are evaluated on the shared thread pool, which
// reads the records in place: they must stay alive and unchanged for the call.
double reconstruct_expectation(std::span<const SubcircuitSampleCounts* const> counts,
                               std::span<const SampleCoefficient> coefficients,
                               std::span<const std::string> subcircuit_labels);

}  // namespace vesko
