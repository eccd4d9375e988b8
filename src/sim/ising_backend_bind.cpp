// Python registration of the exhaustive QUBO and Ising kernels.
#include "../binding/registry.hpp"
#include "../codesign/qubo_bind.hpp"
#include "ising_backend.hpp"

namespace vesko {
namespace {

std::tuple<VectorStorage<std::uint8_t>::Values, double, VectorStorage<double>::Values> bind_qubo_energy_spectrum(
    QuboTerms qubo, std::uint64_t n_vars) {
    VectorStorage<std::uint8_t> best_assignment;
    VectorStorage<double> levels;
    const double best_energy = qubo_energy_spectrum(qubo, n_vars, best_assignment, levels);
    return {std::move(best_assignment.values), best_energy, std::move(levels.values)};
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(qubo_energy_spectrum, &vesko::bind_qubo_energy_spectrum,
               "qubo_energy_spectrum(qubo, n_vars)\n--\n\n"
               "Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments.\n\n"
               "For every assignment x (variable k is bit k of the enumeration counter) the energy\n"
               "E(x) = sum of w * x_i * x_j over the terms, in list order; a term with i == j is the\n"
               "linear term w * x_i, the convention of the package's QUBO dictionaries that map a\n"
               "pair of variables to a weight. Duplicate entries and both orders of a pair count.\n"
               "This one pass replaces the separate brute-force enumerations of the validator,\n"
               "the co-design solver and the backend.\n\n"
               "Args:\n"
               "    qubo: sequence of ((i, j), w) tuples, i and j non-negative ints, w a float.\n"
               "    n_vars: number of variables, at most 20.\n\n"
               "Returns:\n"
               "    (best_assignment, best_energy, sorted_distinct_energies): best_assignment is a\n"
               "    list of 0/1 bits indexed by variable (the lowest counter wins a tie),\n"
               "    best_energy the minimum found exactly as summed, and the levels the ascending\n"
               "    distinct energies rounded to nine decimals.\n\n"
               "Raises:\n"
               "    SizeViolation: if n_vars > 20.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> terms = {(0, 0): -1.0, (1, 1): -1.0, (0, 1): 2.0}  # a QUBO dict, such as dimod's to_qubo()[0]\n"
               "    >>> vesko_core.qubo_energy_spectrum(list(terms.items()), 2)\n"
               "    ([1, 0], -1.0, [-1.0, 0.0])\n")

VESKO_FUNCTION(exact_ising_norm, &vesko::exact_ising_norm,
               "exact_ising_norm(dh, dj, n_sites)\n--\n\n"
               "Exact size of an Ising error Hamiltonian: max over all 2**n_sites spin\n"
               "configurations s in {-1, +1}**n_sites of |dE(s)|, with\n"
               "dE(s) = sum_i dh_i * s_i + sum_{i<j} dJ_ij * s_i * s_j.\n\n"
               "This is the equality case of the package's universality bound; the package's\n"
               "certify_ising calls it when the module is available and falls back to a\n"
               "pure-Python loop otherwise. Spin k is +1 when bit k of the configuration counter\n"
               "is set. Entries are taken as given, in list order (all dh entries, then all dj\n"
               "entries): duplicates add up, (i, j) and (j, i) both count, and a dj entry with\n"
               "i == j is a constant. A configuration whose dE is NaN is not counted.\n\n"
               "Args:\n"
               "    dh: sequence of (site, delta_h) pairs.\n"
               "    dj: sequence of ((site_i, site_j), delta_J) pairs.\n"
               "    n_sites: number of spins, at most 20.\n\n"
               "Returns:\n"
               "    The largest |dE| as a float; 0.0 when n_sites is 0 or there are no entries.\n\n"
               "Raises:\n"
               "    SizeViolation: if n_sites > 20.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> vesko_core.exact_ising_norm(dh=[(0, 0.5)], dj=[((0, 1), -0.25)], n_sites=2)\n"
               "    0.75\n")
