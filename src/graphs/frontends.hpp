// Problem frontends: the one-hot tour QUBO of routing instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../runtime/result_storage.hpp"

namespace vesko {

// Variable x(i, t) (node i at tour position t) has index i * n + t.
constexpr std::uint64_t tour_qubo_max_nodes = 65536;  // n * n indices fit 32 bits

struct TourQubo {
    // One term: the pair (first, second) of variable indices, first's name not
    // after second's (a linear term has first == second), and its weight.
    struct Term {
        std::uint32_t first;
        std::uint32_t second;
        double weight;
    };
    std::vector<std::string> names;  // "x_{i}_{t}" per variable, in index order
    std::vector<Term> terms;         // ascending by (first, second): the dict's order
};

// The tour QUBO of an n x n distance matrix with constraint weight penalty_a and
// distance weight penalty_b, every weight rounded as the reference's
// accumulation in its fixed order rounds it.
TourQubo vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b);

// The same terms written into storage the caller provides, one value per key
// in each of `first`, `second` (variable indices) and `weights`, in the same order.
void vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                    ResultStorage<std::int64_t> first, ResultStorage<std::int64_t> second,
                    ResultStorage<double> weights);

}  // namespace vesko
