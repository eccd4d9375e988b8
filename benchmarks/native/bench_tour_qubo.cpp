// Times the tour QUBO kernel alone (no Python objects), for bench_frontends.py:
// prints the best time in seconds and the number of terms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "frontends.hpp"

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> distance(0.0, 100.0);
    std::vector<std::vector<double>> dist(n, std::vector<double>(n));
    for (auto& row : dist)
        for (double& d : row) d = distance(rng);
    double best = 1e9;
    std::size_t terms = 0;
    for (int repeat = 0; repeat < 20; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        const vesko::TourQubo qubo = vesko::vrp_qubo_terms(dist, 10.0, 1.0);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        terms = qubo.terms.size();
        if (elapsed.count() < best) best = elapsed.count();
    }
    std::printf("%.9f %zu\n", best, terms);
}
