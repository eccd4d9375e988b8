// Exhaustive QUBO and Ising kernels over small variable counts: the QUBO
// spectrum, the exact Ising error norm and the exact solver of a logical graph.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "../codesign/qubo.hpp"
#include "../runtime/result_storage.hpp"
#include "logical_graph.hpp"

namespace vesko {

constexpr std::uint64_t qubo_spectrum_max_vars = 20;

// Enumerates all 2^n_vars assignments; the first strict minimum wins. Returns
// the best energy; `best_assignment` is asked for n_vars bytes (bit k of the
// best counter is variable k), `levels` for the distinct energies rounded to
// nine decimals, ascending, once their number is known.
double qubo_energy_spectrum(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<std::uint8_t> best_assignment,
                            ResultStorage<double> levels);

// The energy of every assignment, in counter order (bit k of the counter is
// variable k), summed exactly as the spectrum sums it: `energies` is asked for
// 2^n_vars values, or one (0.0) when n_vars is 0. The spectrum's size limit.
void qubo_energies(const QuboTerms& terms, std::uint64_t n_vars, ResultStorage<double> energies);

constexpr std::uint64_t ising_norm_max_sites = 20;

// A linear error (site, delta_h).
using SiteValue = std::pair<std::uint64_t, double>;

// max over all 2^n_sites spin configurations of |sum dh_k s_k + sum dJ_ij s_i s_j|,
// summed in list order (all dh entries, then all dj entries); 0.0 when empty.
double exact_ising_norm(const std::vector<SiteValue>& dh, const QuboTerms& dj, std::uint64_t n_sites);

constexpr std::uint64_t exact_solver_max_vars = 20;

// The spin (+1 or -1) of every variable, in order, of a minimum-energy
// configuration; the lowest configuration number wins ties.
std::vector<int> solve_exact(const LogicalGraph& graph);

}  // namespace vesko
