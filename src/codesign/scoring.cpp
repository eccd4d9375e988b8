// Criticality ranking and the text form of the equilibrium score.
#include "scoring.hpp"

#include <algorithm>
#include <cmath>

#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"
#include "../text/text_forms.hpp"

namespace vesko {

std::string equilibrium_score_repr(const EquilibriumScore& score) {
    return "EquilibriumScore(kappa=" + text::fixed4_text(score.kappa) +
           ", confidence=" + text::fixed4_text(score.confidence) +
           ", energy_gap=" + text::fixed4_text(score.energy_gap) +
           ", kappa_std=" + text::fixed4_text(score.kappa_std) + ", iterations=" + std::to_string(score.iterations) +
           ")";
}

void qubo_criticality(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<RankedVariable> storage) {
    // Each variable's sum, its pair as the caller will hold it and the stable
    // sort's buffer (at most a pair each): refuse at once what cannot fit.
    require_memory(n_vars, sizeof(double) + storage.bytes_each() + sizeof(RankedVariable), 0,
                   "the criticality of " + std::to_string(n_vars) + " variables");
    std::vector<double> sums(checked_size(n_vars, 1, "the criticality sums"), 0.0);
    for (const QuboTerm& term : terms) {
        if (term.i >= n_vars || term.j >= n_vars) continue;
        const double magnitude = std::fabs(term.w);
        sums[term.i] += magnitude;
        if (term.i != term.j) sums[term.j] += magnitude;
    }
    if (n_vars >= 2 && std::any_of(sums.begin(), sums.end(), [](double s) { return std::isnan(s); }))
        throw InternalFault("comparison between unordered values: a criticality is NaN");
    RankedVariable* ranked = storage(sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k) ranked[k] = {k, sums[k]};
    std::stable_sort(ranked, ranked + sums.size(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace vesko
