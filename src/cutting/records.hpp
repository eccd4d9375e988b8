// The records a cut circuit's reconstruction reads: one coefficient per joint
// QPD sample and one count histogram per (sample, sub-circuit).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vesko {

struct SampleCoefficient {
    std::uint64_t sample_index;
    double coefficient;
};

struct SubcircuitSampleCounts {
    std::uint64_t sample_index;
    std::string subcircuit_label;
    std::unordered_map<std::string, std::uint64_t> counts;
    std::uint64_t shots;
    // The counts summed with the sign of each bitstring's parity, computed once at
    // construction (the record never changes) while the map is still in cache.
    double signed_count_total = 0.0;
};

// Parity of a bitstring: the number of '1' characters modulo 2; every other
// character is ignored.
bool has_odd_parity(std::string_view bitstring) noexcept;

// Sum over the counts of +count (even parity) or -count (odd parity), each count
// as a double, starting from 0.0. Exact, and so independent of the map's order,
// while the running sum stays within 2**53.
double signed_count_sum(const std::unordered_map<std::string, std::uint64_t>& counts) noexcept;

std::string sample_coefficient_repr(const SampleCoefficient& record);
std::string subcircuit_sample_counts_repr(const SubcircuitSampleCounts& record);

}  // namespace vesko
