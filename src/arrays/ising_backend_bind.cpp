// The exhaustive QUBO kernels with array results: the spectrum's assignment and
// levels, and the energy of every basis state, each written by the kernel into
// its array's storage.
#include "../codesign/qubo_bind.hpp"
#include "../sim/ising_backend.hpp"
#include "../sim/ising_backend_doc.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

// The scalar comes back as the kernel's return value, while the two arrays are filled through the
// arguments. best_energy is unrounded and levels are rounded to nine decimals, so best_energy need
// not equal levels[0] bit for bit.
std::tuple<py::Ref, double, py::Ref> bind_qubo_energy_spectrum(QuboTerms qubo, std::uint64_t n_vars) {
    py::numpy::ResultArray<std::uint8_t> best_assignment(py::numpy::Element::uint8, "the best assignment");
    // The number of distinct levels depends on the weights as well as on n_vars, so no length can
    // be given here.
    py::numpy::ResultArray<double> levels(py::numpy::Element::float64, "the levels");
    // This call has to finish before array() is used below, because it fills both results.
    const double best_energy = qubo_energy_spectrum(qubo, n_vars, best_assignment, levels);
    return {best_assignment.array(), best_energy, levels.array()};
}

// One float64 per basis state: at the documented limit of 20 variables that is 1048576 values, or
// 8 MiB. There is a single result, so the array is returned bare and not in a tuple.
py::Ref bind_qubo_energies(QuboTerms qubo, std::uint64_t n_vars) {
    py::numpy::ResultArray<double> energies(py::numpy::Element::float64, "the energies");
    // The position in the array is the basis index itself, so the energies must stay in counter
    // order and equal values are kept, unlike the distinct levels of the spectrum.
    qubo_energies(qubo, n_vars, energies);
    return energies.array();
}

}  // namespace
}  // namespace vesko

// In the example counter 0 has energy 0.0, counter 1 sets only x_0 and gives -1.0, counter 2 sets
// only x_1 and gives -1.0, and counter 3 gives -1.0 - 1.0 + 2.0 = 0.0. Counters 1 and 2 tie and
// the lower wins; its bits, variable 0 first, are [1, 0]. The four energies reduce to two levels.
VESKO_FUNCTION(qubo_energy_spectrum, &vesko::bind_qubo_energy_spectrum,
               docstring_with(docs::qubo_energy_spectrum,
                   "Returns:\n"
                   "    (best_assignment, best_energy, levels): a uint8 array of the n_vars bits of the\n"
                   "    best assignment (the lowest counter wins a tie), the minimum energy as a float\n"
                   "    exactly as summed, and a float64 array of the ascending distinct energies\n"
                   "    rounded to nine decimals.\n",
                   "Example:\n"
                   "    >>> import vesko_core_arrays\n"
                   "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
                   "    >>> bits, best, levels = vesko_core_arrays.qubo_energy_spectrum(qubo, 2)\n"
                   "    >>> bits.tolist(), best, levels.tolist()\n"
                   "    ([1, 0], -1.0, [-1.0, 0.0])\n"))

VESKO_FUNCTION(qubo_energies, &vesko::bind_qubo_energies,
               "qubo_energies(qubo, n_vars)\n--\n\n"
               "The energy of every basis state of a QUBO, in index order.\n\n"
               "Entry c is E(x) = sum of w * x_i * x_j over the terms in list order, where\n"
               "x_k = (c >> k) & 1 (variable k is bit k of the basis index, as in run_statevector's\n"
               "amplitudes) and i == j is a linear term; every sum starts at 0.0 and runs in term\n"
               "order, exactly as qubo_energy_spectrum sums it, so these are the very energies the\n"
               "spectrum enumerates. With n_vars = 0 the one energy is 0.0, whatever the terms.\n"
               "A QAOA expectation is then numpy.abs(psi)**2 @ energies.\n\n"
               "Args:\n"
               "    qubo: sequence of ((i, j), w) tuples, i and j non-negative ints, w a float.\n"
               "    n_vars: number of variables, at most 20.\n\n"
               "Returns:\n"
               "    float64 array of 2**n_vars energies.\n\n"
               "Raises:\n"
               "    SizeViolation: if n_vars > 20 (\"SizeViolation: qubo_energies requires\n"
               "        n_vars <= 20\").\n"
               "A term index at or above n_vars is an internal fault (\"index out of bounds\"), as\n"
               "in qubo_energy_spectrum.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core_arrays\n"
               "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
               "    >>> vesko_core_arrays.qubo_energies(qubo, 2).tolist()  # x = 00, 10, 01, 11\n"
               "    [0.0, -1.0, -1.0, 0.0]\n")
