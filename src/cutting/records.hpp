// The records a cut circuit's reconstruction reads: one coefficient per joint
// QPD sample and one count histogram per (sample, sub-circuit).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vesko {

struct SampleCoefficient {
    using is_module_class = void;
    std::uint64_t sample_index;
    double coefficient;
};

struct SubcircuitSampleCounts {
    using is_module_class = void;
    std::uint64_t sample_index;
    std::string subcircuit_label;
    std::unordered_map<std::string, std::uint64_t> counts;
    std::uint64_t shots;
};

std::string sample_coefficient_repr(const SampleCoefficient& record);
std::string subcircuit_sample_counts_repr(const SubcircuitSampleCounts& record);

}  // namespace vesko
