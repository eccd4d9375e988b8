// Detuning and coupling corrections: a last-wins map of the measured errors,
// then one pass over the controls in input order.
#include "calibration.hpp"

#include <unordered_map>

namespace vesko {

namespace {

// The standard library has no std::hash for std::pair, so the pair-keyed map below needs this one.
// A collision costs only time, since the map still compares both members of the key.
struct SitePairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const noexcept {
        std::uint64_t h = key.first * 0x9E3779B97F4A7C15ULL;
        // Only key.first is multiplied, so the two members play different roles and (0, 1) and (1,
        // 0) are not mixed alike. Unsigned overflow wraps by definition.
        h ^= key.second + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

std::vector<double> apply_detuning_correction(const std::vector<double>& detunings,
                                              const std::vector<SiteOffset>& offsets) {
    std::unordered_map<std::uint64_t, double> offset_of_site;
    offset_of_site.reserve(offsets.size());
    // insert_or_assign makes the last record of a site win; emplace would keep the first.
    for (const auto& [site, offset] : offsets) offset_of_site.insert_or_assign(site, offset);

    std::vector<double> corrected;
    corrected.reserve(detunings.size());
    for (std::size_t i = 0; i < detunings.size(); ++i) {
        auto found = offset_of_site.find(i);
        double offset = found == offset_of_site.end() ? 0.0 : found->second;
        corrected.push_back(detunings[i] - offset);
    }
    return corrected;
}

std::vector<QuboTerm> apply_coupling_correction(const std::vector<QuboTerm>& couplings,
                                                const std::vector<QuboTerm>& errors) {
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, double, SitePairHash> error_of_pair;
    error_of_pair.reserve(errors.size());
    // In errors the w field holds a fractional error, not a coupling strength.
    for (const QuboTerm& error : errors) error_of_pair.insert_or_assign({error.i, error.j}, error.w);

    std::vector<QuboTerm> corrected;
    corrected.reserve(couplings.size());
    for (const QuboTerm& coupling : couplings) {
        auto found = error_of_pair.find({coupling.i, coupling.j});
        // A recorded error of -1.0 sums to 0.0 and is raised to 0.01, so a strength of 2.0 becomes
        // 200.0.
        double denominator = found == error_of_pair.end() ? 1.0 : correction_denominator(found->second);
        corrected.push_back({coupling.i, coupling.j, coupling.w / denominator});
    }
    return corrected;
}

}  // namespace vesko
