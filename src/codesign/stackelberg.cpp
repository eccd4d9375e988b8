// The Stackelberg solver's step. Every sum runs left to right so the result
// equals the package's reference bit for bit.
#include "stackelberg.hpp"

#include <algorithm>
#include <cmath>

#include "../runtime/errors.hpp"

namespace vesko {
namespace {

// x limited to [low, high]; a NaN stays NaN.
double clamp_keep_nan(double x, double low, double high) {
    // Both comparisons are false for a NaN, so it falls through to the last return.
    if (x < low) return low;
    if (x > high) return high;
    return x;
}

}  // namespace

std::pair<double, EquilibriumScore> stackelberg_solve(const StackelbergSolver& solver,
                                                      const std::vector<double>& confidences,
                                                      const std::vector<double>& best_energies,
                                                      const std::vector<double>& second_best_energies,
                                                      const std::vector<double>& chain_break_fractions,
                                                      double current_chain_strength) {
    const std::size_t n = confidences.size();
    std::vector<EquilibriumScore> scores;
    scores.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Runs before entry i is read from any list, so the earliest iteration with a gap in a
        // list is the one reported. Surplus entries past n are ignored.
        for (const auto* list : {&best_energies, &second_best_energies, &chain_break_fractions})
            if (i >= list->size()) throw_index_fault(list->size(), i);
        const double c = confidences[i];
        const double gap = std::fabs(second_best_energies[i] - best_energies[i]);
        // std::min(NaN, 10.0) would return the NaN, hence the separate test. The score keeps the
        // raw gap; only g is capped.
        const double g = (std::isnan(gap) ? 10.0 : std::min(gap, 10.0)) / 10.0;
        const double b = clamp_keep_nan(chain_break_fractions[i], 0.0, 1.0);
        // With c = 0.8, gap = 5 and b = 0.1 this is 0.4 + 0.15 + 0.18 = 0.73.
        const double kappa = clamp_keep_nan((0.5 * c + 0.3 * g) + 0.2 * (1.0 - b), 0.0, 1.0);
        scores.push_back({kappa, c, gap, i, 0.0});
    }
    // scores[best] below needs at least one element.
    if (n == 0) throw_index_fault(0, 0);

    double sigma = 0.0;
    if (n >= 2) {
        if (std::any_of(scores.begin(), scores.end(), [](const EquilibriumScore& s) { return std::isnan(s.kappa); }))
            throw InternalFault("comparison between unordered values: a kappa is NaN");
        double total = 0.0;
        for (const EquilibriumScore& s : scores) total += s.kappa;
        const double mean = total / static_cast<double>(n);
        double squares = 0.0;
        for (const EquilibriumScore& s : scores) squares += (s.kappa - mean) * (s.kappa - mean);
        // Divides by n, not n - 1: kappas 0.6 and 0.8 give mean 0.7 and sigma 0.1.
        sigma = std::sqrt(squares / static_cast<double>(n));
    }

    std::size_t best = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (scores[k].kappa >= scores[best].kappa) best = k;  // the latest of equal kappas wins

    // Sigma 0.1 gives a penalty of 0.5, halving the rate; from sigma 0.18 up the cap leaves a
    // tenth of it.
    const double stability_penalty = clamp_keep_nan(sigma * 5.0, 0.0, 0.9);
    const double effective_lr = solver.learning_rate * (1.0 - stability_penalty);
    const double kappa_best = scores[best].kappa;
    // Kappa 0.8 below a target of 0.9, with an effective rate of 0.05, scales the strength by
    // 1.01. A lone NaN kappa fails the test and makes the recommendation NaN.
    const double recommended = kappa_best >= solver.target_kappa
                                   ? current_chain_strength
                                   : current_chain_strength * (((1.0 - kappa_best) * effective_lr) + 1.0);
    EquilibriumScore score = scores[best];
    score.kappa_std = sigma;
    return {recommended, score};
}

}  // namespace vesko
