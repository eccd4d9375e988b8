// The cutting records' parity sum and text forms.
#include "records.hpp"

#include <cstring>

#include "../text/text_forms.hpp"

namespace vesko {

bool has_odd_parity(std::string_view bitstring) noexcept {
    constexpr std::uint64_t ones = 0x3131313131313131ULL;  // eight '1' bytes
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t found = 0;  // parity of the '1' bytes seen, in bit 0
    std::size_t k = 0;
    for (; k + 8 <= bitstring.size(); k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bitstring.data() + k, 8);
        std::uint64_t x = word ^ ones;  // a '1' byte becomes zero
        // High bit of each byte set exactly when that byte is zero (no borrows
        // cross bytes, so the test is exact per byte).
        std::uint64_t zero_bytes = ~(((x & low7) + low7) | x | low7);
        found ^= static_cast<std::uint64_t>(__builtin_popcountll(zero_bytes));
    }
    for (; k < bitstring.size(); ++k) found ^= bitstring[k] == '1' ? 1U : 0U;
    return (found & 1U) != 0;
}

double signed_count_sum(const std::unordered_map<std::string, std::uint64_t>& counts) noexcept {
    double sum = 0.0;
    for (const auto& [bitstring, count] : counts) {
        double value = static_cast<double>(count);
        sum += has_odd_parity(bitstring) ? -value : value;
    }
    return sum;
}

std::string sample_coefficient_repr(const SampleCoefficient& record) {
    return "SampleCoefficient(sample_index=" + std::to_string(record.sample_index) +
           ", coefficient=" + text::float_text(record.coefficient) + ")";
}

std::string subcircuit_sample_counts_repr(const SubcircuitSampleCounts& record) {
    return "SubcircuitSampleCounts(sample_index=" + std::to_string(record.sample_index) +
           ", subcircuit_label=" + text::quoted_text(record.subcircuit_label) +
           ", shots=" + std::to_string(record.shots) + ")";
}

}  // namespace vesko
