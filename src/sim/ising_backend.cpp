// Exhaustive QUBO and Ising kernels: the QUBO spectrum, the exact Ising error
// norm and the exact solver of a logical graph. Assignments are evaluated in
// blocks of 32 or 64, each lane keeping its own sum in term order, so the bits
// equal a one-by-one loop.
#include "ising_backend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/simd.hpp"
#include "logical_graph.hpp"

namespace vesko {

namespace {
// round(e * 1e9), half away from zero, saturated to int64 (NaN gives 0): the
// key under which energies count as one level of the spectrum.
inline std::int64_t spectrum_key(double energy) {
    const double scaled = energy * 1e9;
    // Below 2^52 in magnitude a double may have a fraction: truncate and round
    // half away from zero by hand (x - trunc(x) is exact). Above, it is whole.
    if (std::fabs(scaled) < 4503599627370496.0) {
        const std::int64_t whole = static_cast<std::int64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        return whole + (fraction >= 0.5) - (fraction <= -0.5);
    }
    if (std::isnan(scaled)) return 0;
    if (scaled >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (scaled < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

constexpr unsigned lane_bits = 5;
constexpr std::uint64_t lanes = 1u << lane_bits;  // assignments per block

// Energies are made a cache-sized chunk of configurations at a time; a long
// term list makes the chunk smaller (down to two blocks), so that the calls
// can poll for interrupts between chunks about every million term additions.
constexpr std::uint64_t max_chunk = 4096;
std::uint64_t chunk_for(std::size_t n_terms) {
    std::uint64_t chunk = max_chunk;
    while (chunk > 2 * lanes && chunk * n_terms > interrupt::operations_per_poll) chunk /= 2;
    return chunk;
}

// Per term, the weight in the lanes whose low counter bits select both
// variables (0.0 elsewhere) and the higher counter bits the term also needs.
struct BlockTerm {
    alignas(64) double low[lanes];
    std::uint64_t high_bits;
    // For 64-lane blocks: the weight, and bit l set when lane l's low six
    // counter bits select both variables.
    double weight;
    std::uint64_t needed;
    std::uint64_t lane_pattern;
};

// The lane helpers take vector arguments; they are internal and always
// inlined, so the note about the AVX argument-passing ABI does not apply.
// The lane-block variants below start on a 64-byte boundary: their inner
// loops' speed otherwise depends on where unrelated code leaves them (the
// exact Ising norm ran 3% slower on an AMD EPYC for a 32-byte shift).
#pragma GCC diagnostic ignored "-Wpsabi"

// Evaluates blocks of 32 consecutive configurations, one lane each: per term,
// the lane values `low` are adjusted for the block by Lanes::adjust (from the
// configuration bits above the lane bits) and added, each lane keeping its own
// sum in term order.
template <class Doubles, class Masks, std::size_t parts_per_pass, class Lanes, class Term>
[[gnu::always_inline]] inline void evaluate_lane_blocks(const Term* terms, std::size_t n_terms,
                                                        std::uint64_t first_block, std::uint64_t n_blocks,
                                                        double* energies) {
    constexpr std::size_t width = sizeof(Doubles) / sizeof(double);
    constexpr std::size_t lanes_per_pass = width * parts_per_pass;
    for (std::uint64_t block = 0; block < n_blocks; ++block) {
        const std::uint64_t base = (first_block + block) << lane_bits;
        double* block_energies = energies + (block << lane_bits);
        // Enough independent sums to hide the latency of each addition.
        for (std::size_t first_lane = 0; first_lane < lanes; first_lane += lanes_per_pass) {
            Doubles sums[parts_per_pass] = {};
            for (std::size_t t = 0; t < n_terms; ++t) {
                const Term& term = terms[t];
                const std::int64_t adjustment = Lanes::adjustment(term, base);
#pragma GCC unroll 16
                for (std::size_t part = 0; part < parts_per_pass; ++part) {
                    Masks values;
                    std::memcpy(&values, term.low + first_lane + part * width, sizeof values);
                    sums[part] += (Doubles)Lanes::adjust(values, adjustment);
                }
            }
            std::memcpy(block_energies + first_lane, sums, sizeof sums);
        }
    }
}

// QUBO terms: a lane keeps its weight only when the block's higher bits also
// select both variables. Adding +0.0 instead leaves every sum unchanged: a sum
// starting at +0.0 never becomes -0.0, so with finite weights an inactive term
// (x_i x_j w = +-0) can be replaced by +0.0 without changing a bit.
struct ActiveWeights {
    static std::int64_t adjustment(const BlockTerm& term, std::uint64_t base) {
        return -static_cast<std::int64_t>((base & term.high_bits) == term.high_bits);
    }
    template <class Masks>
    [[gnu::always_inline]] static Masks adjust(Masks values, std::int64_t keep) {
        return values & keep;
    }
};

template <class Lanes, class Term>
[[gnu::aligned(64)]] void evaluate_lane_blocks_sse2(const Term* terms, std::size_t n_terms,
                                                    std::uint64_t first_block, std::uint64_t n_blocks,
                                                    double* energies) {
    evaluate_lane_blocks<simd::f64x2, simd::i64x2, 8, Lanes>(terms, n_terms, first_block, n_blocks, energies);
}

template <class Lanes, class Term>
[[gnu::aligned(64)]] VESKO_TARGET("avx2") void evaluate_lane_blocks_avx2(const Term* terms, std::size_t n_terms,
                                                                          std::uint64_t first_block,
                                                                          std::uint64_t n_blocks, double* energies) {
    evaluate_lane_blocks<simd::f64x4, simd::i64x4, 8, Lanes>(terms, n_terms, first_block, n_blocks, energies);
}

// The widest of the two lane-block builds that this processor runs.
template <class Lanes, class Term>
void evaluate_lane_blocks_dispatched(const Term* terms, std::size_t n_terms, std::uint64_t first_block,
                                     std::uint64_t n_blocks, double* energies) {
    static const auto evaluate = simd::dispatch(evaluate_lane_blocks_sse2<Lanes, Term>, evaluate_lane_blocks_avx2<Lanes, Term>);
    evaluate(terms, n_terms, first_block, n_blocks, energies);
}

#if VESKO_X86_64
// 64 lanes in eight registers; a masked addition leaves inactive lanes as
// they are, which equals adding +0.0. Handles pairs of 32-lane blocks.
[[gnu::aligned(64)]] VESKO_TARGET("avx512f") void evaluate_blocks_avx512(const BlockTerm* terms,
                                                                         std::size_t n_terms,
                                                                         std::uint64_t first_block,
                                                                         std::uint64_t n_blocks, double* energies) {
    for (std::uint64_t pair = 0; pair < n_blocks / 2; ++pair) {
        const std::uint64_t base = (first_block + 2 * pair) << lane_bits;
        __m512d sums[8];
#pragma GCC unroll 8
        for (int part = 0; part < 8; ++part) sums[part] = _mm512_setzero_pd();
        for (std::size_t t = 0; t < n_terms; ++t) {
            const BlockTerm& term = terms[t];
            const std::uint64_t high = term.needed & ~std::uint64_t{63};
            const std::uint64_t pattern = term.lane_pattern & (std::uint64_t{0} - ((base & high) == high));
            const __m512d weight = _mm512_set1_pd(term.weight);
#pragma GCC unroll 8
            for (int part = 0; part < 8; ++part)
                sums[part] = _mm512_mask_add_pd(sums[part], static_cast<__mmask8>(pattern >> (8 * part)), sums[part],
                                                weight);
        }
#pragma GCC unroll 8
        for (int part = 0; part < 8; ++part) _mm512_storeu_pd(energies + pair * 64 + part * 8, sums[part]);
    }
}
#endif

void evaluate_blocks(const BlockTerm* terms, std::size_t n_terms, std::uint64_t first_block, std::uint64_t n_blocks,
                     double* energies) {
#if VESKO_X86_64
    static const bool has_avx512 = simd::tier() == simd::Tier::avx512;
    if (has_avx512 && n_blocks % 2 == 0 && first_block % 2 == 0) {
        evaluate_blocks_avx512(terms, n_terms, first_block, n_blocks, energies);
        return;
    }
#endif
    evaluate_lane_blocks_dispatched<ActiveWeights>(terms, n_terms, first_block, n_blocks, energies);
}

// The literal order of operations, for weights that are not finite (0 * inf is NaN).
void evaluate_literal(const QuboTerms& terms, std::uint64_t first, std::uint64_t count, double* energies) {
    for (std::uint64_t c = first; c < first + count; ++c) {
        double energy = 0.0;
        for (const QuboTerm& term : terms) {
            const double xi = static_cast<double>((c >> term.i) & 1u);
            const double xj = static_cast<double>((c >> term.j) & 1u);
            energy = energy + xj * (xi * term.w);
        }
        energies[c - first] = energy;
    }
}

// The level of a key given as its offset from the minimum key.
inline double key_level(std::uint64_t offset, std::int64_t minimum) {
    return static_cast<double>(static_cast<std::int64_t>(offset + static_cast<std::uint64_t>(minimum))) / 1e9;
}

// The keys (their bits stored unsigned) as offsets from the minimum key, sorted
// ascending by an LSD radix sort with as few digit passes as the range needs;
// returns where the sorted offsets are (in `keys` or in `scratch`) and how many
// there are (one when every key is the same).
struct SortedOffsets {
    const std::uint64_t* offsets;
    std::size_t size;
};
SortedOffsets sort_key_offsets(std::uint64_t* keys, std::size_t size, std::int64_t minimum, std::int64_t maximum,
                               std::unique_ptr<std::uint64_t[]>& scratch) {
    const std::uint64_t range = static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum);
    if (range == 0) {
        keys[0] = 0;
        return {keys, 1};
    }
    const unsigned range_bits = 64 - static_cast<unsigned>(__builtin_clzll(range));
    constexpr unsigned max_digit_bits = 13;
    const unsigned passes = (range_bits + max_digit_bits - 1) / max_digit_bits;
    const unsigned digit_bits = (range_bits + passes - 1) / passes;
    const std::uint64_t digit_mask = (std::uint64_t{1} << digit_bits) - 1;
    std::vector<std::uint32_t> counts(std::size_t{passes} << digit_bits, 0);
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint64_t offset = keys[k] -= static_cast<std::uint64_t>(minimum);
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[(std::size_t{pass} << digit_bits) + ((offset >> (pass * digit_bits)) & digit_mask)];
    }
    scratch.reset(new std::uint64_t[size]);
    std::uint64_t* from = keys;
    std::uint64_t* to = scratch.get();
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::uint32_t* bucket = counts.data() + (std::size_t{pass} << digit_bits);
        std::uint32_t position = 0;
        for (std::size_t d = 0; d <= digit_mask; ++d) position += std::exchange(bucket[d], position);
        const unsigned shift = pass * digit_bits;
        for (std::size_t k = 0; k < size; ++k) to[bucket[(from[k] >> shift) & digit_mask]++] = from[k];
        std::swap(from, to);
    }
    return {from, size};
}

// The ascending distinct levels of the keys, written into storage asked for
// once their number is known: a read-only pass counts them (it vectorises, and
// writes nothing back to memory, which a compacting pass would), one writes them.
void sorted_levels(std::uint64_t* keys, std::size_t size, std::int64_t minimum, std::int64_t maximum,
                   ResultStorage<double> storage) {
    std::unique_ptr<std::uint64_t[]> scratch;
    const SortedOffsets sorted = sort_key_offsets(keys, size, minimum, maximum, scratch);
    std::size_t distinct = 1;
    for (std::size_t k = 1; k < sorted.size; ++k) distinct += sorted.offsets[k] != sorted.offsets[k - 1];
    double* levels = storage(distinct);
    *levels++ = key_level(sorted.offsets[0], minimum);
    for (std::size_t k = 1; k < sorted.size; ++k)
        if (sorted.offsets[k] != sorted.offsets[k - 1]) *levels++ = key_level(sorted.offsets[k], minimum);
}

// ---------------------------------------------------------------------------
// Spin sums. Every Ising term is a value times a product of spins of +-1.0, so
// each product is the value with its sign bit flipped when an odd number of
// those spins is -1 (bit clear): exact for every double, infinities, NaN and
// signed zeros included. Summing the flipped values in term order therefore
// gives the same bits as the literal products.

// `value` times the product of the spins of the variables set in `mask`.
struct SpinTerm {
    std::uint64_t mask;
    double value;
};

double flipped(double value, std::uint64_t flip) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits ^= flip;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// Sign flip of a term for configuration c: set when an odd number of its spins is -1.
std::uint64_t spin_flip(std::uint64_t mask, std::uint64_t c) {
    return static_cast<std::uint64_t>(__builtin_parityll(~c & mask)) << 63;
}

// Per term, its value with the sign of each lane's low spins, and the spins
// that stay the same over a block of 32 configurations.
struct SpinBlockTerm {
    alignas(64) double low[lanes];
    std::uint64_t high_mask;
};

// Ising terms: a lane's value changes sign with each -1 spin among the block's
// higher configuration bits (flipping the sign bit equals multiplying by -1).
struct FlippedSigns {
    static std::int64_t adjustment(const SpinBlockTerm& term, std::uint64_t base) {
        return static_cast<std::int64_t>(spin_flip(term.high_mask, base));
    }
    template <class Masks>
    [[gnu::always_inline]] static Masks adjust(Masks values, std::int64_t sign) {
        return values ^ sign;
    }
};

// Calls visit(first, energies, count) for consecutive runs of configurations
// 0 .. 2^n - 1 in increasing order; energies[k] belongs to configuration first + k.
template <class Visit>
void enumerate_spin_energies(const std::vector<SpinTerm>& terms, std::uint64_t n, Visit&& visit) {
    const std::uint64_t count = std::uint64_t{1} << n;
    const std::uint64_t chunk = chunk_for(terms.size());
    double energies[max_chunk];
    if (count < lanes) {
        for (std::uint64_t c = 0; c < count; ++c) {
            double energy = 0.0;
            for (const SpinTerm& term : terms) energy = energy + flipped(term.value, spin_flip(term.mask, c));
            energies[c] = energy;
        }
        visit(std::uint64_t{0}, energies, count);
        return;
    }
    std::vector<SpinBlockTerm> block_terms(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t) {
        block_terms[t].high_mask = terms[t].mask & ~(lanes - 1);
        for (std::uint64_t lane = 0; lane < lanes; ++lane)
            block_terms[t].low[lane] = flipped(terms[t].value, spin_flip(terms[t].mask & (lanes - 1), lane));
    }
    InterruptPoints points;
    for (std::uint64_t first = 0; first < count; first += chunk) {
        const std::uint64_t size = std::min(chunk, count - first);
        evaluate_lane_blocks_dispatched<FlippedSigns>(block_terms.data(), block_terms.size(), first >> lane_bits,
                                                      size >> lane_bits, energies);
        visit(first, static_cast<const double*>(energies), size);
        points.add(size * (terms.size() + 1));
    }
}

}  // namespace

namespace {

// The QUBO energies of the assignments 0 .. count - 1, a cache-sized chunk at a
// time: in 32-lane blocks when every weight is finite, by the literal loop
// otherwise (and below one block). Either way each energy is summed from +0.0
// in term order.
class QuboEnergyChunks {
public:
    QuboEnergyChunks(const QuboTerms& terms, std::uint64_t count)
        : terms_(terms),
          blockwise_(count >= lanes && std::all_of(terms.begin(), terms.end(),
                                                   [](const QuboTerm& term) { return std::isfinite(term.w); })),
          block_terms_(blockwise_ ? terms.size() : 0),
          chunk_(chunk_for(terms.size())) {
        for (std::size_t t = 0; t < block_terms_.size(); ++t) {
            const std::uint64_t needed = (std::uint64_t{1} << terms[t].i) | (std::uint64_t{1} << terms[t].j);
            BlockTerm& block_term = block_terms_[t];
            block_term.high_bits = needed & ~(lanes - 1);
            block_term.weight = terms[t].w;
            block_term.needed = needed;
            block_term.lane_pattern = 0;
            for (std::uint64_t lane = 0; lane < 64; ++lane)
                if ((lane & needed & 63) == (needed & 63)) block_term.lane_pattern |= std::uint64_t{1} << lane;
            for (std::uint64_t lane = 0; lane < lanes; ++lane) {
                const bool active = (lane & needed & (lanes - 1)) == (needed & (lanes - 1));
                block_term.low[lane] = active ? terms[t].w : 0.0;
            }
        }
    }

    // Assignments per chunk: at most max_chunk, a multiple of the block size.
    std::uint64_t chunk() const { return chunk_; }

    // energies[k] for the assignment first + k, k < size; first is a multiple of the chunk.
    void evaluate(std::uint64_t first, std::uint64_t size, double* energies) const {
        if (blockwise_)
            evaluate_blocks(block_terms_.data(), block_terms_.size(), first >> lane_bits, size >> lane_bits, energies);
        else
            evaluate_literal(terms_, first, size, energies);
    }

private:
    const QuboTerms& terms_;
    bool blockwise_;
    std::vector<BlockTerm> block_terms_;
    std::uint64_t chunk_;
};

// One pass over all 2^n_vars energies: the first strict minimum and every energy's spectrum key.
struct SpectrumScan {
    double best = std::numeric_limits<double>::infinity();
    std::uint64_t best_counter = 0;
    std::size_t count = 0;
    std::unique_ptr<std::uint64_t[]> keys;  // the keys' bits, in counter order
    std::int64_t min_key = std::numeric_limits<std::int64_t>::max();
    std::int64_t max_key = std::numeric_limits<std::int64_t>::min();
};

SpectrumScan scan_spectrum(const QuboTerms& terms, std::uint64_t n_vars) {
    SpectrumScan scan;
    scan.count = std::size_t{1} << n_vars;
    const QuboEnergyChunks chunks(terms, scan.count);
    // Energies are made a cache-sized chunk at a time and reduced at once.
    double energies[max_chunk];
    InterruptPoints points;
    scan.keys.reset(new std::uint64_t[scan.count]);
    for (std::uint64_t first = 0; first < scan.count; first += chunks.chunk()) {
        const std::uint64_t size = std::min<std::uint64_t>(chunks.chunk(), scan.count - first);
        chunks.evaluate(first, size, energies);
        for (std::uint64_t k = 0; k < size; ++k) {
            if (scan.best > energies[k]) {
                scan.best = energies[k];
                scan.best_counter = first + k;
            }
            const std::int64_t key = spectrum_key(energies[k]);
            scan.min_key = std::min(scan.min_key, key);
            scan.max_key = std::max(scan.max_key, key);
            scan.keys[first + k] = static_cast<std::uint64_t>(key);
        }
        points.add(size * (terms.size() + 1));
    }
    return scan;
}

// "SizeViolation: <function> requires n_vars <= 20" past the spectrum's limit.
void check_spectrum_size(std::uint64_t n_vars, std::string_view function) {
    if (n_vars > qubo_spectrum_max_vars)
        throw SizeViolation("SizeViolation: " + std::string(function) + " requires n_vars <= " +
                            std::to_string(qubo_spectrum_max_vars));
}

}  // namespace

double qubo_energy_spectrum(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<std::uint8_t> best_assignment,
                            ResultStorage<double> levels) {
    check_spectrum_size(n_vars, "qubo_energy_spectrum");
    if (n_vars == 0) {
        best_assignment(0);
        levels(1)[0] = 0.0;
        return 0.0;
    }
    check_term_indices(terms, n_vars);
    SpectrumScan scan = scan_spectrum(terms, n_vars);
    std::uint8_t* bits = best_assignment(n_vars);
    for (std::uint64_t k = 0; k < n_vars; ++k) bits[k] = (scan.best_counter >> k) & 1u;
    sorted_levels(scan.keys.get(), scan.count, scan.min_key, scan.max_key, levels);
    return scan.best;
}

void qubo_energies(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<double> storage) {
    check_spectrum_size(n_vars, "qubo_energies");
    if (n_vars == 0) {
        storage(1)[0] = 0.0;  // the one (empty) assignment, whatever the terms, as in the spectrum
        return;
    }
    check_term_indices(terms, n_vars);
    const std::uint64_t count = std::uint64_t{1} << n_vars;
    double* energies = storage(count);
    const QuboEnergyChunks chunks(terms, count);
    InterruptPoints points;
    for (std::uint64_t first = 0; first < count; first += chunks.chunk()) {
        const std::uint64_t size = std::min<std::uint64_t>(chunks.chunk(), count - first);
        chunks.evaluate(first, size, energies + first);
        points.add(size * (terms.size() + 1));
    }
}

double exact_ising_norm(const std::vector<SiteValue>& dh, const QuboTerms& dj, std::uint64_t n_sites) {
    if (n_sites > ising_norm_max_sites)
        throw SizeViolation("SizeViolation: exact_ising_norm requires n_sites <= " +
                            std::to_string(ising_norm_max_sites));
    if (n_sites == 0 || (dh.empty() && dj.empty())) return 0.0;
    std::vector<SpinTerm> terms;
    terms.reserve(dh.size() + dj.size());
    for (const auto& [site, value] : dh) {
        if (site >= n_sites) throw_index_fault(n_sites, site);
        terms.push_back({std::uint64_t{1} << site, value});
    }
    check_term_indices(dj, n_sites);
    for (const QuboTerm& term : dj) {
        // s_i * s_i is 1: a diagonal entry is a constant.
        const std::uint64_t mask = term.i == term.j ? 0 : (std::uint64_t{1} << term.i) | (std::uint64_t{1} << term.j);
        terms.push_back({mask, term.w});
    }
    double largest = 0.0;
    enumerate_spin_energies(terms, n_sites, [&](std::uint64_t, const double* energies, std::uint64_t count) {
        for (std::uint64_t k = 0; k < count; ++k)
            if (std::fabs(energies[k]) > largest) largest = std::fabs(energies[k]);
    });
    return largest;
}

std::vector<int> solve_exact(const LogicalGraph& graph) {
    const std::uint64_t n = graph.variables.size();
    if (n > exact_solver_max_vars)
        throw SizeViolation("SizeViolation: N > " + std::to_string(exact_solver_max_vars) +
                            " is not supported for exact solver");
    if (n == 0) return {};
    // Names resolve to positions once; an interaction naming an unknown
    // variable contributes nothing and is dropped.
    const auto positions = variable_positions(graph);
    std::vector<SpinTerm> terms;
    terms.reserve(graph.interactions.size());
    for (const Interaction& interaction : graph.interactions) {
        const auto i = positions.find(interaction.i);
        const auto j = positions.find(interaction.j);
        if (i == positions.end() || j == positions.end()) continue;
        terms.push_back({(std::uint64_t{1} << i->second) | (std::uint64_t{1} << j->second), interaction.weight});
    }
    double best = std::numeric_limits<double>::infinity();
    std::uint64_t best_configuration = 0;
    enumerate_spin_energies(terms, n, [&](std::uint64_t first, const double* energies, std::uint64_t count) {
        for (std::uint64_t k = 0; k < count; ++k) {
            if (best > energies[k]) {
                best = energies[k];
                best_configuration = first + k;
            }
        }
    });
    std::vector<int> spins(n);
    for (std::uint64_t k = 0; k < n; ++k) spins[k] = (best_configuration >> k) & 1u ? 1 : -1;
    return spins;
}

}  // namespace vesko
