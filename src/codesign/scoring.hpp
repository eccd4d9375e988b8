// Scores: the criticality ranking of QUBO variables, and the equilibrium score
// of one co-design iteration with its text form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/result_storage.hpp"
#include "qubo.hpp"

namespace vesko {

// The score of one Stackelberg iteration.
struct EquilibriumScore {
    double kappa;          // calibration margin in [0, 1] (NaN only from NaN input)
    double confidence;     // the validator's raw confidence
    double energy_gap;     // |second best - best|, not capped
    std::uint64_t iterations;  // position of the iteration in the history
    double kappa_std;      // population standard deviation of kappa over the history
};

// "EquilibriumScore(kappa=0.8000, confidence=..., energy_gap=..., kappa_std=..., iterations=2)"
std::string equilibrium_score_repr(const EquilibriumScore& score);

// A variable's index and its criticality.
using RankedVariable = std::pair<std::uint64_t, double>;

// (index, sum of |w| over the terms touching it) for every variable, largest
// first, equal sums in ascending index order, written into `ranked` (asked for
// n_vars pairs). Terms with an index >= n_vars are skipped whole. A NaN sum
// cannot be ordered: an internal fault when n_vars >= 2.
void qubo_criticality(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<RankedVariable> ranked);

}  // namespace vesko
