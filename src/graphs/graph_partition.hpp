// Global minimum-cut bisection of weighted undirected graphs (Stoer-Wagner).
#pragma once

#include <cstdint>
#include <vector>

namespace vesko {

// One undirected edge; parallel entries add up.
struct WeightedEdge {
    std::uint64_t i;
    std::uint64_t j;
    double weight;
};

struct Bisection {
    double cut_weight;
    std::vector<std::uint64_t> side_a;  // in group order: own index first, then absorbed groups
};

// Minimum cut over n_nodes nodes by maximum-adjacency phases on a dense weight
// matrix; the earliest phase wins equal cuts and the lowest index wins equal
// connection weights.
Bisection stoer_wagner_bisect(const std::vector<WeightedEdge>& edges, std::uint64_t n_nodes);

}  // namespace vesko
