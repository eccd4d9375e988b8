// Tour QUBO for routing problems. The reference accumulates contributions into a
// map keyed by variable pairs and then sorts the keys. Every key's contributions
// are known in closed form (a linear key gets -A twice, a same-node or
// same-position pair 2A once, a consecutive-position pair B*d once, or twice when
// n == 2), so each weight is computed with that same sequence of roundings and
// the keys are generated directly in sorted order, with no map and no sort.
#include "frontends.hpp"

#include "../runtime/memory.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"

namespace vesko {
namespace {

// Number of keys: n*n*(2n - 1) for n >= 3; 10 for n == 2 (the two consecutive
// pairs coincide); 1 for n == 1.
std::size_t key_count(std::size_t n) {
    if (n <= 2) return n == 2 ? 10 : n;
    return checked_size(checked_size(n, n, "the tour QUBO"), 2 * n - 1, "the tour QUBO");
}

void check_tour_matrix(const std::vector<std::vector<double>>& dist) {
    const std::size_t n = dist.size();
    for (const auto& row : dist)
        if (row.size() != n) throw ValueError("distance matrix must be square");
    if (n > tour_qubo_max_nodes)
        throw ValueError("vrp_qubo_terms supports at most " + std::to_string(tour_qubo_max_nodes) +
                         " nodes (variable indices must fit 32 bits), got " + std::to_string(n));
}

// Each variable's rank in name order (string comparison, not numeric). Names
// "x_{i}_{t}" compare first by the node's digits with the '_' after them: no
// such text is a prefix of another, so it decides whenever the nodes differ
// ('_' sorts after every digit, so x_10_0 comes before x_1_0); then by the
// position's digits. A variable's rank is thus its node's rank among those
// texts times n plus its position's rank among the position texts: 2n short
// texts are sorted instead of n * n names.
std::vector<std::uint32_t> name_ranks(std::size_t n) {
    auto ranks_of = [n](const char* suffix) {
        std::vector<std::string> texts(n);
        for (std::size_t k = 0; k < n; ++k) texts[k] = std::to_string(k) + suffix;
        std::vector<std::uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
        std::vector<std::size_t> rank(n);
        for (std::size_t r = 0; r < n; ++r) rank[order[r]] = r;
        return rank;
    };
    const std::vector<std::size_t> node_rank = ranks_of("_");
    const std::vector<std::size_t> position_rank = ranks_of("");
    std::vector<std::uint32_t> rank(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t t = 0; t < n; ++t)
            rank[i * n + t] = static_cast<std::uint32_t>(node_rank[i] * n + position_rank[t]);
    return rank;
}

// Calls emit(first, second, weight) for every key in ascending (first, second)
// order, with the weight the reference's accumulation leaves, each key starting at 0.0.
template <class Emit>
void for_each_tour_term(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                        const std::vector<std::uint32_t>& rank, Emit&& emit_term) {
    const std::size_t n = dist.size();
    const double two_a = penalty_a + penalty_a;
    const double linear = (0.0 - penalty_a) - penalty_a;
    const double pair_penalty = 0.0 + two_a;
    auto tour_step = [&](std::size_t u, std::size_t v) { return 0.0 + penalty_b * dist[u][v]; };
    const double both_steps = n == 2 ? (0.0 + penalty_b * dist[0][1]) + penalty_b * dist[1][0] : 0.0;

    // For each variable a = x(i, t), its partners in ascending index order: node
    // k's variables are k*n .. k*n + n-1, so walking k upwards and positions
    // upwards within k visits partners by index. A pair is emitted from the
    // variable whose name comes first.
    InterruptPoints points;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t t = 0; t < n; ++t) {
            points.add(4 * n);
            const std::uint32_t a = static_cast<std::uint32_t>(i * n + t);
            auto emit = [&](std::size_t b_index, double weight) {
                const std::uint32_t b = static_cast<std::uint32_t>(b_index);
                if (b == a || rank[a] < rank[b]) emit_term(a, b, weight);
            };
            const std::size_t after = (t + 1) % n;
            const std::size_t before = (t + n - 1) % n;
            // Positions t-1, t, t+1 (cyclic) of another node, ascending and distinct.
            std::size_t positions[3] = {before, t, after};
            std::sort(positions, positions + 3);
            const std::size_t* last = std::unique(positions, positions + 3);
            for (std::size_t k = 0; k < n; ++k) {
                if (k == i) {
                    for (std::size_t s = 0; s < n; ++s) emit(k * n + s, s == t ? linear : pair_penalty);
                    continue;
                }
                for (const std::size_t* p = positions; p != last; ++p) {
                    double weight;
                    if (*p == t)
                        weight = pair_penalty;
                    else if (n == 2)
                        weight = both_steps;
                    else if (*p == after)
                        weight = tour_step(i, k);  // x(i, t) then x(k, t+1)
                    else
                        weight = tour_step(k, i);  // x(k, t-1) then x(i, t)
                    emit(k * n + *p, weight);
                }
            }
        }
    }
}

// The checks, the memory check and the keys in order, each index as Index.
template <class Index>
void write_tour_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                      ResultStorage<Index> first, ResultStorage<Index> second, ResultStorage<double> weights) {
    check_tour_matrix(dist);
    // Per key: two indices and a weight, as the caller will hold them.
    const std::size_t keys = key_count(dist.size());
    require_memory(keys, first.bytes_each() + second.bytes_each() + weights.bytes_each(), 0, "the tour QUBO");
    const std::vector<std::uint32_t> rank = name_ranks(dist.size());
    Index* first_out = first(keys);
    Index* second_out = second(keys);
    double* weight_out = weights(keys);
    for_each_tour_term(dist, penalty_a, penalty_b, rank, [&](std::uint32_t a, std::uint32_t b, double weight) {
        *first_out++ = a;
        *second_out++ = b;
        *weight_out++ = weight;
    });
}

}  // namespace

std::string tour_variable_name(std::size_t node, std::size_t position) {
    return "x_" + std::to_string(node) + "_" + std::to_string(position);
}

void vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                    ResultStorage<std::int64_t> first, ResultStorage<std::int64_t> second,
                    ResultStorage<double> weights) {
    write_tour_terms(dist, penalty_a, penalty_b, first, second, weights);
}

void vrp_qubo_terms(const std::vector<std::vector<double>>& dist, double penalty_a, double penalty_b,
                    ResultStorage<std::uint32_t> first, ResultStorage<std::uint32_t> second,
                    ResultStorage<double> weights) {
    write_tour_terms(dist, penalty_a, penalty_b, first, second, weights);
}

}  // namespace vesko
