// Seeded noisy runs of a QUBO: flips drawn serially from one SplitMix64 stream,
// energies evaluated on the data-parallel thread pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../runtime/result_storage.hpp"
#include "qubo.hpp"

namespace vesko {

// The SplitMix64 stream: the state starts at the seed, each draw advances it
// by the golden-ratio increment and mixes it.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A double in [0, 1): the top 53 bits times 2^-53, exact.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Every run starts from base_bits and flips variable v (byte b becomes
// (1 - b) mod 256) when noise_level > its draw; draws go run by run, variable
// by variable, one per pair. Energies are the QUBO energy summed in term order
// from -0.0. A term index at or above len(base_bits) is an internal fault,
// found only when there is a run to evaluate. `assignments` is asked for
// n_runs * len(base_bits) bytes (run-major), `energies` for n_runs values.
void simulate_qubo_runs(const QuboTerms& terms, const std::vector<std::uint8_t>& base_bits, std::uint64_t n_runs,
                        double noise_level, std::uint64_t seed, ResultStorage<std::uint8_t> assignments,
                        ResultStorage<double> energies);

}  // namespace vesko
