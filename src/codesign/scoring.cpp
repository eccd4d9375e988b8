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
    // Each pair as the caller will hold it, and the stable sort's buffer (at
    // most a pair each): refuse at once what cannot fit.
    require_memory(n_vars, storage.bytes_each() + sizeof(RankedVariable), 0,
                   "the criticality of " + std::to_string(n_vars) + " variables");
    const std::size_t size = checked_size(n_vars, 1, "the criticality sums");
    RankedVariable* ranked = storage(size);
    // Each variable's sum accumulates in its own pair, which the sort then moves.
    for (std::size_t k = 0; k < size; ++k) ranked[k] = {k, 0.0};
    for (const QuboTerm& term : terms) {
        if (term.i >= n_vars || term.j >= n_vars) continue;
        const double magnitude = std::fabs(term.w);
        ranked[term.i].second += magnitude;
        if (term.i != term.j) ranked[term.j].second += magnitude;
    }
    if (n_vars >= 2 &&
        std::any_of(ranked, ranked + size, [](const RankedVariable& variable) { return std::isnan(variable.second); }))
        throw InternalFault("comparison between unordered values: a criticality is NaN");
    std::stable_sort(ranked, ranked + size, [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace vesko
