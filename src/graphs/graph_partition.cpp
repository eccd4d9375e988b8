// Stoer-Wagner minimum cut on a dense weight matrix. Storage positions stay in
// ascending vertex order, so "lowest index among equal weights" is "first
// position" and the cut sums run over positions in order. A merged-away vertex
// leaves a dead position (its connection weight reads NaN, which is never
// chosen); once half the positions are dead the matrix is compacted in place.
// Each selection step adds the chosen row to the connection weights and finds
// the next maximum in the same pass, several positions per SIMD register.
#include "graph_partition.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/memory.hpp"
#include "../runtime/simd.hpp"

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

constexpr std::size_t nothing_chosen = std::numeric_limits<std::size_t>::max();

// With add_row, first weights[k] = row[k] + weights[k] for every position (each
// an independent sum); then the first position holding the largest weight above
// -inf (NaN never qualifies), or nothing_chosen. Each lane keeps the first
// position of its own maximum; the lanes are combined by value, then position.
template <bool add_row, class Doubles, class Positions>
[[gnu::always_inline]] inline std::size_t pick_with(double* __restrict weights, const double* __restrict row,
                                                    std::size_t count) {
    constexpr std::size_t width = sizeof(Doubles) / sizeof(double);
    constexpr double minus_infinity = -std::numeric_limits<double>::infinity();
    Doubles best = Doubles{} + minus_infinity;
    Positions best_at = Positions{} - 1;
    Positions at;
    for (std::size_t lane = 0; lane < width; ++lane) at[lane] = static_cast<std::int64_t>(lane);
    std::size_t k = 0;
    for (; k + width <= count; k += width) {
        Doubles x;
        std::memcpy(&x, weights + k, sizeof x);
        if constexpr (add_row) {
            Doubles r;
            std::memcpy(&r, row + k, sizeof r);
            x = r + x;
            std::memcpy(weights + k, &x, sizeof x);
        }
        const Positions better = x > best;
        best = better ? x : best;
        best_at = better ? at : best_at;
        at += static_cast<std::int64_t>(width);
    }
    double top = minus_infinity;
    std::size_t chosen = nothing_chosen;
    for (std::size_t lane = 0; lane < width; ++lane) {
        if (best_at[lane] < 0) continue;
        const std::size_t position = static_cast<std::size_t>(best_at[lane]);
        if (best[lane] > top || (best[lane] == top && position < chosen)) {
            top = best[lane];
            chosen = position;
        }
    }
    for (; k < count; ++k) {
        double x = weights[k];
        if constexpr (add_row) weights[k] = x = row[k] + x;
        if (x > top) {
            top = x;
            chosen = k;
        }
    }
    return chosen;
}

template <bool add_row>
std::size_t pick_sse2(double* weights, const double* row, std::size_t count) {
    return pick_with<add_row, simd::f64x2, simd::i64x2>(weights, row, count);
}

template <bool add_row>
VESKO_TARGET("avx2") std::size_t pick_avx2(double* weights, const double* row, std::size_t count) {
    return pick_with<add_row, simd::f64x4, simd::i64x4>(weights, row, count);
}

template <bool add_row>
std::size_t pick(double* weights, const double* row, std::size_t count) {
    static const auto pick_widest = simd::dispatch(pick_sse2<add_row>, pick_avx2<add_row>);
    return pick_widest(weights, row, count);
}

}  // namespace

Bisection stoer_wagner_bisect(const std::vector<WeightedEdge>& edges, std::uint64_t n_nodes) {
    if (n_nodes < 2) throw ValueError("n_nodes must be >= 2 to bisect");
    check_edges(edges, n_nodes);

    // n * n doubles; a count that overflows, or memory that cannot be had, is MemoryError.
    const std::size_t cells = checked_size(n_nodes, n_nodes, "the weight matrix");
    require_memory(cells, sizeof(double), 0, "the weight matrix");
    const std::size_t n = static_cast<std::size_t>(n_nodes);
    std::vector<double> matrix(cells, 0.0);
    for (const WeightedEdge& edge : edges) {
        double& forward = matrix[edge.i * n + edge.j];
        forward = forward + edge.weight;
        double& backward = matrix[edge.j * n + edge.i];
        backward = edge.weight + backward;
    }

    // Position p (of `width`, the matrix stride) holds vertex vertex_at[p].
    std::size_t width = n;
    std::vector<std::uint64_t> vertex_at(n);
    std::vector<char> live(n, 1);
    // Groups as linked lists: head and tail per vertex, next per input node.
    std::vector<std::uint64_t> head(n), tail(n), next(n, no_vertex);
    for (std::size_t v = 0; v < n; ++v) vertex_at[v] = head[v] = tail[v] = v;
    std::vector<double> connection(n);
    double* weights = connection.data();
    auto cell = [&](std::size_t row, std::size_t column) -> double& { return matrix[row * width + column]; };

    const double not_a_candidate = std::numeric_limits<double>::quiet_NaN();
    double best_cut = std::numeric_limits<double>::infinity();
    std::vector<std::uint64_t> best_side;
    InterruptPoints points;
    for (std::size_t active = n; active > 1; --active) {
        std::size_t start = 0;
        while (!live[start]) ++start;
        // A vertex in A, or merged away, reads as NaN: never chosen, and it stays NaN.
        for (std::size_t p = 0; p < width; ++p) weights[p] = live[p] ? cell(start, p) : not_a_candidate;
        weights[start] = not_a_candidate;
        std::size_t previous = start, last = start;
        std::size_t chosen = pick<false>(weights, nullptr, width);
        for (std::size_t step = 1; step < active; ++step) {
            if (chosen == nothing_chosen) throw InternalFault("a candidate remains while n_in_a < active_count");
            previous = last;
            last = chosen;
            weights[chosen] = not_a_candidate;
            if (step + 1 < active) chosen = pick<true>(weights, &cell(chosen, 0), width);
            points.add(width);
        }
        const std::size_t t = last, s = previous;

        double cut = -0.0;
        for (std::size_t p = 0; p < width; ++p)
            if (live[p] && p != t) cut = cut + cell(t, p);
        if (cut < best_cut) {
            best_cut = cut;
            best_side.clear();
            for (std::uint64_t node = head[vertex_at[t]]; node != no_vertex; node = next[node])
                best_side.push_back(node);
        }

        // Merge t into s: row and column of s gain those of t.
        for (std::size_t p = 0; p < width; ++p) {
            if (!live[p] || p == s || p == t) continue;
            cell(s, p) = cell(t, p) + cell(s, p);
            cell(p, s) = cell(p, t) + cell(p, s);
        }
        const std::uint64_t s_vertex = vertex_at[s], t_vertex = vertex_at[t];
        next[tail[s_vertex]] = head[t_vertex];
        tail[s_vertex] = tail[t_vertex];
        head[t_vertex] = no_vertex;
        live[t] = 0;

        // Compact once half the positions are dead. Every cell moves to a lower
        // or equal offset, so copying in increasing order is safe in place.
        const std::size_t remaining = active - 1;
        if (remaining >= 2 && 2 * remaining <= width) {
            std::size_t kept = 0;
            for (std::size_t p = 0; p < width; ++p)
                if (live[p]) vertex_at[kept++] = vertex_at[p];
            std::size_t row_to = 0;
            for (std::size_t row = 0; row < width; ++row) {
                if (!live[row]) continue;
                std::size_t column_to = 0;
                for (std::size_t column = 0; column < width; ++column)
                    if (live[column]) matrix[row_to * remaining + column_to++] = matrix[row * width + column];
                ++row_to;
            }
            width = remaining;
            std::fill_n(live.begin(), width, 1);
        }
        points.add(3 * width);
    }
    if (best_side.empty()) throw ValueError("no cut found");
    return {best_cut, std::move(best_side)};
}

}  // namespace vesko
