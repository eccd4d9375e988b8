// Noisy runs with array results: the kernel draws the assignments and
// evaluates the energies straight into the arrays' storage.
#include "../codesign/qubo_bind.hpp"
#include "../codesign/validator.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

std::tuple<py::Ref, py::Ref> bind_simulate_qubo_runs(QuboTerms qubo, std::vector<py::Byte> base_bits, std::uint64_t n_runs,
                                double noise_level, std::uint64_t seed) {
    py::numpy::ResultArray<std::uint8_t> assignments(py::numpy::Element::uint8, "the assignments");
    py::numpy::ResultArray<double> energies(py::numpy::Element::float64, "the energies");
    simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed, assignments, energies);
    return {assignments.array(n_runs, base_bits.size()), energies.array()};
}

}  // namespace
}  // namespace vesko

VESKO_ARRAY_FUNCTION(simulate_qubo_runs, &vesko::bind_simulate_qubo_runs,
                     "simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)\n--\n\n"
                     "vesko_core.simulate_qubo_runs with the runs and energies as numpy arrays.\n\n"
                     "Every run starts from base_bits and flips each variable independently with\n"
                     "probability noise_level, the flips drawn from one SplitMix64 stream whose state\n"
                     "starts at seed (run by run, variable by variable); the energy of a run is the sum\n"
                     "over the terms, in list order and starting from -0.0, of x_j * (x_i * w). The same\n"
                     "arguments, checks and errors as vesko_core.simulate_qubo_runs.\n\n"
                     "Args:\n"
                     "    qubo: sequence of ((i, j), w) tuples; i and j index base_bits.\n"
                     "    base_bits: sequence of ints in 0..255 (normally 0/1), one per variable.\n"
                     "    n_runs: number of runs.\n"
                     "    noise_level: flip probability (no range check).\n"
                     "    seed: initial state of the stream.\n\n"
                     "Returns:\n"
                     "    (assignments, energies): a uint8 array of shape (n_runs, len(base_bits)) and a\n"
                     "    float64 array of the n_runs energies, both in run order.\n\n"
                     "Raises:\n"
                     "    MemoryError: if the runs cannot fit in memory.\n"
                     "    A term index at or above len(base_bits) is an internal fault, reported when\n"
                     "    there is at least one run to evaluate.\n"
                     "\n"
                     "Example:\n"
                     "    >>> import vesko_core_arrays\n"
                     "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
                     "    >>> runs, energies = vesko_core_arrays.simulate_qubo_runs(qubo, [1, 0], 3, 0.2, seed=7)\n"
                     "    >>> runs.shape, runs.tolist(), energies.tolist()\n"
                     "    ((3, 2), [[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])\n")
