// The step of the Stackelberg co-design loop: scores a history of validation
// runs with a calibration margin kappa and recommends the next chain strength.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scoring.hpp"

namespace vesko {

struct StackelbergSolver {
    double target_kappa;
    std::uint64_t max_iterations;  // the Python loop's budget; solve does not read it
    double learning_rate;
};

// Entry i of each list belongs to iteration i; len(confidences) iterations are
// scored. Returns the recommended chain strength and the best iteration's score.
// A list shorter than confidences, or an empty history, is an index fault; a
// NaN kappa among two or more iterations cannot be ordered (internal fault).
std::pair<double, EquilibriumScore> stackelberg_solve(const StackelbergSolver& solver,
                                                      const std::vector<double>& confidences,
                                                      const std::vector<double>& best_energies,
                                                      const std::vector<double>& second_best_energies,
                                                      const std::vector<double>& chain_break_fractions,
                                                      double current_chain_strength);

}  // namespace vesko
