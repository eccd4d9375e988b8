// Noisy QUBO runs. Assignments are drawn serially (the stream fixes the order);
// energies are evaluated eight runs at a time, each lane keeping its own sum in
// term order, so every energy equals the one-run-at-a-time loop bit for bit and
// no result depends on how the runs are split among the pool's workers.
#include "validator.hpp"

#include <algorithm>
#include <cstring>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/memory.hpp"
#include "../parallel/thread_pool.hpp"
#include "../runtime/simd.hpp"

namespace vesko {
namespace {

constexpr std::size_t runs_per_block = 8;

// energies[r] for the runs of one block; `columns` holds variable v of run r,
// as a double, at v * runs_per_block + r. Lanes are independent sums from -0.0.
template <class Doubles>
[[gnu::always_inline]] inline void evaluate_block_with(const QuboTerm* terms, std::size_t n_terms,
                                                       const double* columns, double* energies) {
    constexpr std::size_t width = sizeof(Doubles) / sizeof(double);
    constexpr std::size_t parts = runs_per_block / width;
    Doubles sums[parts];
    for (Doubles& sum : sums) sum = -Doubles{};  // every lane -0.0
    for (std::size_t t = 0; t < n_terms; ++t) {
        const double* xi_lanes = columns + terms[t].i * runs_per_block;
        const double* xj_lanes = columns + terms[t].j * runs_per_block;
        Doubles w;  // every lane w, bit for bit (w + zero vector would turn -0.0 into +0.0)
        for (std::size_t k = 0; k < width; ++k) w[k] = terms[t].w;
#pragma GCC unroll 8
        for (std::size_t part = 0; part < parts; ++part) {
            Doubles xi, xj;
            std::memcpy(&xi, xi_lanes + part * width, sizeof xi);
            std::memcpy(&xj, xj_lanes + part * width, sizeof xj);
            sums[part] = sums[part] + xj * (xi * w);
        }
    }
    std::memcpy(energies, sums, sizeof sums);
}

void evaluate_block_sse2(const QuboTerm* terms, std::size_t n_terms, const double* columns, double* energies) {
    evaluate_block_with<simd::f64x2>(terms, n_terms, columns, energies);
}

VESKO_TARGET("avx2") void evaluate_block_avx2(const QuboTerm* terms, std::size_t n_terms,
                                               const double* columns, double* energies) {
    evaluate_block_with<simd::f64x4>(terms, n_terms, columns, energies);
}

// Draws the runs into `assignments` (n_runs rows of n bytes), then evaluates
// their energies into `energies` (n_runs values). Every term index is below n.
void simulate_runs_into(const QuboTerms& terms, const std::vector<std::uint8_t>& base_bits, std::uint64_t n_runs,
                        double noise_level, std::uint64_t seed, std::uint8_t* assignments, double* energies_out) {
    const std::size_t n = base_bits.size();
    SplitMix64 stream{seed};
    std::uint8_t* out = assignments;
    InterruptPoints points;
    for (std::uint64_t run = 0; run < n_runs; ++run) {
        for (std::size_t v = 0; v < n; ++v) {
            const std::uint8_t b = base_bits[v];
            const bool flip = noise_level > stream.uniform();
            *out++ = flip ? static_cast<std::uint8_t>(1 - b) : b;
        }
        points.add(n + 1);
    }
    if (n_runs == 0) return;

    static const auto evaluate_block = simd::dispatch(evaluate_block_sse2, evaluate_block_avx2);
    const std::size_t n_blocks = (n_runs + runs_per_block - 1) / runs_per_block;
    auto evaluate = [&](std::size_t block) {
        const std::size_t first = block * runs_per_block;
        const std::size_t count = std::min<std::size_t>(runs_per_block, n_runs - first);
        // Missing runs of the last block are zero columns whose sums are dropped.
        std::vector<double> columns(n * runs_per_block, 0.0);
        for (std::size_t r = 0; r < count; ++r) {
            const std::uint8_t* row = assignments + (first + r) * n;
            for (std::size_t v = 0; v < n; ++v) columns[v * runs_per_block + r] = row[v];
        }
        double energies[runs_per_block];
        evaluate_block(terms.data(), terms.size(), columns.data(), energies);
        std::copy_n(energies, count, energies_out + first);
    };
    // Small batches finish before the pool could even wake up.
    if (n_runs * std::max<std::size_t>(terms.size(), 1) < (1u << 14)) {
        for (std::size_t block = 0; block < n_blocks; ++block) evaluate(block);
    } else {
        const std::uint64_t operations_per_block = runs_per_block * (terms.size() + n + 1);
        parallel::parallel_for(n_blocks, evaluate,
                               std::max<std::uint64_t>(1, interrupt::operations_per_poll / operations_per_block));
    }
}

}  // namespace

void simulate_qubo_runs(const QuboTerms& terms, const std::vector<std::uint8_t>& base_bits, std::uint64_t n_runs,
                        double noise_level, std::uint64_t seed, ResultStorage<std::uint8_t> assignments,
                        ResultStorage<double> energies) {
    const std::size_t n = base_bits.size();
    // Every run meets the first bad index; without runs nothing is evaluated.
    if (n_runs > 0) check_term_indices(terms, n);
    // Per run, n assignment values and one energy as the caller will hold
    // them: refuse at once what cannot fit.
    require_memory(n_runs, checked_size(n, assignments.bytes_each(), "the runs") + energies.bytes_each(), 0, "the runs");
    std::uint8_t* assignment_bytes = assignments(checked_size(n_runs, n, "the assignments"));
    double* energy_values = energies(checked_size(n_runs, 1, "the energies"));
    simulate_runs_into(terms, base_bits, n_runs, noise_level, seed, assignment_bytes, energy_values);
}

}  // namespace vesko
