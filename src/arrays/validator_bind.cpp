// Noisy runs with array results: the kernel draws the assignments and
// evaluates the energies straight into the arrays' storage.
#include "../codesign/qubo_bind.hpp"
#include "../codesign/validator.hpp"
#include "../codesign/validator_doc.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

// The kernel fills two separate storages in one run, and entry k of energies belongs to row k of
// assignments.
std::tuple<py::Ref, py::Ref> bind_simulate_qubo_runs(QuboTerms qubo, std::vector<py::Byte> base_bits, std::uint64_t n_runs,
                                double noise_level, std::uint64_t seed) {
    py::numpy::ResultArray<std::uint8_t> assignments(py::numpy::Element::uint8, "the assignments");
    py::numpy::ResultArray<double> energies(py::numpy::Element::float64, "the energies");
    simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed, assignments, energies);
    // The assignments lie in one flat block, run after run, and get their rows from the reshape: 3
    // runs of 2 bits are 6 bytes seen as (3, 2). base_bits is needed again here for the column
    // count, so it must not be moved into the kernel call.
    return {assignments.array(n_runs, base_bits.size()), energies.array()};
}

}  // namespace
}  // namespace vesko

// In the example, the run [1, 1] collects -1 - 1 + 2 = 0, and [1, 0] collects just the first -1.
VESKO_FUNCTION(simulate_qubo_runs, &vesko::bind_simulate_qubo_runs,
               docstring_with(docs::simulate_qubo_runs,
                   "Returns:\n"
                   "    (assignments, energies): a uint8 array of shape (n_runs, len(base_bits)) and a\n"
                   "    float64 array of the n_runs energies, both in run order.\n",
                   "Example:\n"
                   "    >>> import vesko_core_arrays\n"
                   "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
                   "    >>> runs, energies = vesko_core_arrays.simulate_qubo_runs(qubo, [1, 0], 3, 0.2, seed=7)\n"
                   "    >>> runs.shape, runs.tolist(), energies.tolist()\n"
                   "    ((3, 2), [[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])\n"))
