// Stoer-Wagner minimum cut on a dense weight matrix. Active vertices are kept in
// the leading rows and columns of the matrix (a merged-away vertex is replaced by
// the last active one), so each phase streams contiguous rows; what depends on
// vertex order (lowest index among equal weights, the ascending sum of the cut)
// is decided by vertex index, not by storage position.
#include "graph_partition.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "errors.hpp"

namespace vesko {
namespace {

constexpr std::uint64_t no_vertex = std::numeric_limits<std::uint64_t>::max();

std::string weight_text(double weight) { return std::isnan(weight) ? "nan" : "-inf"; }

// Edges are checked before anything is allocated: every endpoint first (in list
// order, i before j), then the weights between distinct nodes. A NaN or -inf
// weight would leave a phase without a vertex to choose.
void check_edges(const std::vector<WeightedEdge>& edges, std::uint64_t n) {
    for (const WeightedEdge& edge : edges) {
        if (edge.i >= n) throw_index_fault(n, edge.i);
        if (edge.j >= n) throw_index_fault(n, edge.j);
    }
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const WeightedEdge& edge = edges[k];
        if (edge.i != edge.j && (std::isnan(edge.weight) || edge.weight == -std::numeric_limits<double>::infinity()))
            throw ValueError("edge weights must not be NaN or -inf, but edge " + std::to_string(k) + " (" +
                             std::to_string(edge.i) + ", " + std::to_string(edge.j) + ") has weight " +
                             weight_text(edge.weight));
    }
}

// w[k] = row[k] + w[k] for every storage position: independent sums, one per vertex.
void add_row(double* __restrict weights, const double* __restrict row, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) weights[k] = row[k] + weights[k];
}

}  // namespace

Bisection stoer_wagner_bisect(const std::vector<WeightedEdge>& edges, std::uint64_t n_nodes) {
    if (n_nodes < 2) throw ValueError("n_nodes must be >= 2 to bisect");
    check_edges(edges, n_nodes);

    // n * n doubles; a count that overflows, or memory that cannot be had, is MemoryError.
    const std::size_t cells = checked_size(n_nodes, n_nodes, "the weight matrix");
    const std::size_t n = static_cast<std::size_t>(n_nodes);
    std::vector<double> matrix(cells, 0.0);
    for (const WeightedEdge& edge : edges) {
        double& forward = matrix[edge.i * n + edge.j];
        forward = forward + edge.weight;
        double& backward = matrix[edge.j * n + edge.i];
        backward = edge.weight + backward;
    }

    // Storage position p holds vertex vertex_at[p]; position_of is the inverse.
    std::vector<std::uint64_t> vertex_at(n), position_of(n), ascending(n);
    // Groups as linked lists: head and tail per vertex, next per input node.
    std::vector<std::uint64_t> head(n), tail(n), next(n, no_vertex);
    for (std::size_t v = 0; v < n; ++v) vertex_at[v] = position_of[v] = ascending[v] = head[v] = tail[v] = v;
    std::vector<double> connection(n);

    const double not_a_candidate = std::numeric_limits<double>::quiet_NaN();
    double best_cut = std::numeric_limits<double>::infinity();
    std::vector<std::uint64_t> best_side;
    for (std::size_t active = n; active > 1; --active) {
        const std::size_t start = position_of[ascending.front()];
        double* weights = connection.data();
        std::copy_n(matrix.data() + start * n, active, weights);
        // A vertex in A reads as NaN, which is never chosen and stays NaN.
        weights[start] = not_a_candidate;
        std::size_t previous = start, last = start;
        for (std::size_t step = 1; step < active; ++step) {
            // Largest weight; among equal weights the lowest vertex index, as a
            // scan in index order that replaces only on a strictly larger weight.
            double best = -std::numeric_limits<double>::infinity();
            std::size_t chosen = no_vertex;
            for (std::size_t p = 0; p < active; ++p) {
                const double weight = weights[p];
                if (weight > best) {
                    best = weight;
                    chosen = p;
                } else if (weight == best && chosen != no_vertex && vertex_at[p] < vertex_at[chosen]) {
                    chosen = p;
                }
            }
            if (chosen == no_vertex) throw InternalFault("a candidate remains while n_in_a < active_count");
            previous = last;
            last = chosen;
            weights[chosen] = not_a_candidate;
            add_row(weights, matrix.data() + chosen * n, active);
        }
        const std::size_t t = last, s = previous;
        const std::uint64_t t_vertex = vertex_at[t], s_vertex = vertex_at[s];

        const double* t_row = matrix.data() + t * n;
        double cut = -0.0;
        for (std::uint64_t v : ascending)
            if (v != t_vertex) cut = cut + t_row[position_of[v]];
        if (cut < best_cut) {
            best_cut = cut;
            best_side.clear();
            for (std::uint64_t node = head[t_vertex]; node != no_vertex; node = next[node]) best_side.push_back(node);
        }

        // Merge t into s: row and column of s gain those of t.
        double* s_row = matrix.data() + s * n;
        for (std::size_t p = 0; p < active; ++p) {
            if (p == s || p == t) continue;
            s_row[p] = t_row[p] + s_row[p];
            double& column = matrix[p * n + s];
            column = matrix[p * n + t] + column;
        }
        next[tail[s_vertex]] = head[t_vertex];
        tail[s_vertex] = tail[t_vertex];
        head[t_vertex] = no_vertex;

        // Drop t: the last active position moves into its row and column.
        ascending.erase(std::lower_bound(ascending.begin(), ascending.end(), t_vertex));
        const std::size_t moved = active - 1;
        if (t != moved) {
            std::copy_n(matrix.data() + moved * n, moved, matrix.data() + t * n);
            for (std::size_t p = 0; p < moved; ++p) matrix[p * n + t] = matrix[p * n + moved];
            vertex_at[t] = vertex_at[moved];
            position_of[vertex_at[t]] = t;
        }
    }
    if (best_side.empty()) throw ValueError("no cut found");
    return {best_cut, std::move(best_side)};
}

}  // namespace vesko
