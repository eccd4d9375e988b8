// Python registration of the exhaustive QUBO and Ising kernels.
#include "../binding/registry.hpp"
#include "../codesign/qubo_bind.hpp"
#include "ising_backend.hpp"
#include "ising_backend_doc.hpp"

namespace vesko {
namespace {

// Gives Python the exhaustive QUBO and Ising kernels. The spectrum kernel returns only the best
// energy and delivers its two arrays through storage arguments, so an adapter lends it
// vector-backed storages and packs all three results into one tuple. The norm kernel already
// returns a plain double and is registered directly. The adapter passes n_vars on without checking
// it.
std::tuple<VectorStorage<std::uint8_t>::Values, double, VectorStorage<double>::Values> bind_qubo_energy_spectrum(
    QuboTerms qubo, std::uint64_t n_vars) {
    // Neither storage is sized here, since the number of levels depends on the energies: terms
    // ((0, 0), -1), ((1, 1), -1), ((0, 1), 2) give 0, -1, -1, 0 for counters 0 to 3, so four
    // assignments leave two levels.
    VectorStorage<std::uint8_t> best_assignment;
    VectorStorage<double> levels;
    const double best_energy = qubo_energy_spectrum(qubo, n_vars, best_assignment, levels);
    // The tuple's order is the one the docstring promises; the storages are locals, so their
    // vectors can be moved out.
    return {std::move(best_assignment.values), best_energy, std::move(levels.values)};
}

}  // namespace
}  // namespace vesko

// Binds the adapter rather than the kernel of the same name.
VESKO_FUNCTION(qubo_energy_spectrum, &vesko::bind_qubo_energy_spectrum, docs::qubo_energy_spectrum)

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
