// Exhaustive QUBO spectrum. Assignments are evaluated sixteen at a time, each
// lane keeping its own sum in term order, so the bits equal a one-by-one loop.
#include "ising_backend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "../errors.hpp"

namespace vesko {

std::int64_t spectrum_key(double energy) {
    double scaled = std::round(energy * 1e9);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (scaled < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

namespace {

constexpr unsigned lane_bits = 4;
constexpr std::uint64_t lanes = 1u << lane_bits;  // assignments per block

typedef double lane_doubles __attribute__((vector_size(8 * sizeof(double))));
typedef std::int64_t lane_masks __attribute__((vector_size(8 * sizeof(std::int64_t))));

// Per term, the weight in the lanes whose low counter bits select both
// variables (0.0 elsewhere) and the higher counter bits the term also needs.
struct BlockTerm {
    lane_doubles low[2];
    std::uint64_t high_bits;
};

// Adding +0.0 leaves every sum unchanged: a sum starting at +0.0 never becomes
// -0.0, so with finite weights an inactive term (x_i x_j w = +-0) can be
// replaced by +0.0 without changing a bit.
__attribute__((target_clones("default", "avx2"))) void evaluate_blocks(const BlockTerm* terms, std::size_t n_terms,
                                                                        std::uint64_t n_blocks, double* energies) {
    for (std::uint64_t block = 0; block < n_blocks; ++block) {
        const std::uint64_t base = block << lane_bits;
        lane_doubles sum0 = {}, sum1 = {};
        for (std::size_t t = 0; t < n_terms; ++t) {
            const BlockTerm& term = terms[t];
            const std::int64_t active = -static_cast<std::int64_t>((base & term.high_bits) == term.high_bits);
            sum0 += (lane_doubles)((lane_masks)term.low[0] & active);
            sum1 += (lane_doubles)((lane_masks)term.low[1] & active);
        }
        std::memcpy(energies + base, &sum0, sizeof sum0);
        std::memcpy(energies + base + 8, &sum1, sizeof sum1);
    }
}

// The literal order of operations, for weights that are not finite (0 * inf is NaN).
void evaluate_literal(const QuboTerms& terms, std::uint64_t count, double* energies) {
    for (std::uint64_t c = 0; c < count; ++c) {
        double energy = 0.0;
        for (const QuboTerm& term : terms) {
            const double xi = static_cast<double>((c >> term.i) & 1u);
            const double xj = static_cast<double>((c >> term.j) & 1u);
            energy = energy + xj * (xi * term.w);
        }
        energies[c] = energy;
    }
}

// Sorts keys ascending: an LSD radix sort over the offsets from the minimum,
// 11 bits a pass, only as many passes as the range needs.
void sort_keys(std::vector<std::int64_t>& keys) {
    if (keys.size() < 2) return;
    const auto [min_it, max_it] = std::minmax_element(keys.begin(), keys.end());
    const std::uint64_t minimum = static_cast<std::uint64_t>(*min_it);
    const std::uint64_t range = static_cast<std::uint64_t>(*max_it) - minimum;
    if (range == 0) return;
    std::vector<std::uint64_t> offsets(keys.size()), scratch(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) offsets[k] = static_cast<std::uint64_t>(keys[k]) - minimum;
    constexpr unsigned digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const unsigned range_bits = 64 - static_cast<unsigned>(__builtin_clzll(range));
    for (unsigned shift = 0; shift < range_bits; shift += digit_bits) {
        std::array<std::size_t, buckets> counts{};
        for (std::uint64_t value : offsets) ++counts[(value >> shift) & (buckets - 1)];
        std::size_t position = 0;
        for (std::size_t& count : counts) position += std::exchange(count, position);
        for (std::uint64_t value : offsets) scratch[counts[(value >> shift) & (buckets - 1)]++] = value;
        offsets.swap(scratch);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = static_cast<std::int64_t>(offsets[k] + minimum);
}

}  // namespace

QuboSpectrum qubo_energy_spectrum(const QuboTerms& terms, std::uint64_t n_vars) {
    if (n_vars > qubo_spectrum_max_vars)
        throw SizeViolation("SizeViolation: qubo_energy_spectrum requires n_vars <= 20");
    if (n_vars == 0) return {{}, 0.0, {0.0}};
    for (const QuboTerm& term : terms) {
        if (term.i > n_vars - 1) throw_index_fault(n_vars, term.i);
        if (term.j > n_vars - 1) throw_index_fault(n_vars, term.j);
    }

    const std::uint64_t count = std::uint64_t{1} << n_vars;
    std::vector<double> energies(count);
    const bool all_finite =
        std::all_of(terms.begin(), terms.end(), [](const QuboTerm& term) { return std::isfinite(term.w); });
    if (all_finite && count >= lanes) {
        std::vector<BlockTerm> block_terms(terms.size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const std::uint64_t needed = (std::uint64_t{1} << terms[t].i) | (std::uint64_t{1} << terms[t].j);
            BlockTerm& block_term = block_terms[t];
            block_term.high_bits = needed & ~(lanes - 1);
            for (std::uint64_t lane = 0; lane < lanes; ++lane) {
                const bool active = (lane & needed & (lanes - 1)) == (needed & (lanes - 1));
                block_term.low[lane / 8][lane % 8] = active ? terms[t].w : 0.0;
            }
        }
        evaluate_blocks(block_terms.data(), block_terms.size(), count >> lane_bits, energies.data());
    } else {
        evaluate_literal(terms, count, energies.data());
    }

    double best = std::numeric_limits<double>::infinity();
    std::uint64_t best_counter = 0;
    std::vector<std::int64_t> keys(count);
    for (std::uint64_t c = 0; c < count; ++c) {
        if (best > energies[c]) {
            best = energies[c];
            best_counter = c;
        }
        keys[c] = spectrum_key(energies[c]);
    }
    energies = {};
    sort_keys(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    QuboSpectrum result;
    result.best_assignment.resize(n_vars);
    for (std::uint64_t k = 0; k < n_vars; ++k) result.best_assignment[k] = (best_counter >> k) & 1u;
    result.best_energy = best;
    result.levels.reserve(keys.size());
    for (std::int64_t key : keys) result.levels.push_back(static_cast<double>(key) / 1e9);
    return result;
}

}  // namespace vesko
