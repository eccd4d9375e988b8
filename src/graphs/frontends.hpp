// Problem frontends: the one-hot tour QUBO of routing instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../runtime/result_storage.hpp"

namespace vesko {

// Variable x(i, t) (node i at tour position t) has index i * n + t.
constexpr std::uint64_t tour_qubo_max_nodes = 65536;  // n * n indices fit 32 bits

// The name of variable x(node, position): "x_{node}_{position}".
std::string tour_variable_name(std::size_t node, std::size_t position);

// The tour QUBO of an n x n distance matrix with constraint weight penalty_a and
// distance weight penalty_b, every weight rounded as the reference's
// accumulation in its fixed order rounds it. Each of `first`, `second` (the
// keys' variable indices, first's name not after second's; a linear term has
// first == second) and `weights` is asked for one value per key, the keys in
// ascending (first, second) order: the order of the reference's dict. The
// indices come as the array module's int64 or, half the memory for a caller
// that turns them into names anyway, as 32 bits (they fit); one kernel either way.
void vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                    ResultStorage<std::int64_t> first, ResultStorage<std::int64_t> second,
                    ResultStorage<double> weights);
void vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                    ResultStorage<std::uint32_t> first, ResultStorage<std::uint32_t> second,
                    ResultStorage<double> weights);

}  // namespace vesko
