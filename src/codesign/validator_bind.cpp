// Python registration of the noisy run simulation.
#include <array>

#include "../binding/registry.hpp"
#include "qubo_bind.hpp"
#include "validator.hpp"

namespace vesko {
namespace {

// (assignments, energies): a list of n_runs lists of ints and a list of floats.
std::tuple<py::Ref, py::Ref> bind_simulate_qubo_runs(QuboTerms qubo, std::vector<py::Byte> base_bits, std::uint64_t n_runs,
                                double noise_level, std::uint64_t seed) {
    using namespace py::object_bytes;
    // Each value a slot in its run's row (the ints are shared); each energy a
    // float and its slot, and its run's row list and that list's slot.
    VectorStorage<std::uint8_t> runs(list_slot);
    VectorStorage<double> energies(float_value + list_slot + list + list_slot);
    simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed, runs, energies);
    const std::size_t n = base_bits.size();
    py::CollectorPause pause;
    // One int object per byte value, shared by every slot that holds it.
    std::array<py::Ref, 256> values;
    for (unsigned b = 0; b < 256; ++b) values[b] = py::Ref::steal(py::Converter<py::Byte>::to_py(static_cast<py::Byte>(b)));
    py::Ref assignments = py::Ref::steal(py::new_list(n_runs));
    InterruptPoints points(py::result_objects_per_poll);
    for (std::size_t run = 0; run < n_runs; ++run) {
        points.add(n + 1);
        py::Ref row = py::Ref::steal(py::new_list(n));
        const std::uint8_t* bytes = runs.values.data() + run * n;
        for (std::size_t v = 0; v < n; ++v) py::list_set(row.get(), v, py::Ref::borrow(values[bytes[v]].get()).release());
        py::list_set(assignments.get(), run, row.release());
    }
    return {std::move(assignments), py::Ref::steal(py::to_python(energies.values))};
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(simulate_qubo_runs, &vesko::bind_simulate_qubo_runs,
               "simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)\n--\n\n"
               "Simulates n_runs noisy hardware runs of a QUBO around one known assignment.\n\n"
               "Every run starts from base_bits and flips each variable independently with\n"
               "probability noise_level; the noisy assignment is scored with the QUBO energy.\n"
               "The flips come from one SplitMix64 stream whose state starts at seed: runs are\n"
               "drawn one after another and, within a run, variables in index order, one draw\n"
               "u = (z >> 11) * 2**-53 per (run, variable) pair whatever noise_level is. A variable\n"
               "with base value b becomes (1 - b) % 256 when noise_level > u (so 0 and 1 swap,\n"
               "noise_level <= 0 never flips and >= 1 always flips). The first m runs therefore do\n"
               "not depend on how many runs follow. This is the hot path of the package's\n"
               "validator inside the co-design loop.\n\n"
               "The energy of a run is the sum over the terms, in list order and starting from\n"
               "-0.0, of x_j * (x_i * w); a term with i == j contributes w * x_i * x_i. Energies\n"
               "are evaluated on the shared thread pool; the result never depends on its size.\n\n"
               "Args:\n"
               "    qubo: sequence of ((i, j), w) tuples; i and j index base_bits.\n"
               "    base_bits: sequence of ints in 0..255 (normally 0/1), one per variable.\n"
               "    n_runs: number of runs.\n"
               "    noise_level: flip probability (no range check).\n"
               "    seed: initial state of the stream.\n\n"
               "Returns:\n"
               "    (assignments, energies): n_runs lists of len(base_bits) ints, and the n_runs\n"
               "    energies, both in run order.\n\n"
               "Raises:\n"
               "    MemoryError: if the runs cannot fit in memory.\n"
               "    A term index at or above len(base_bits) is an internal fault, reported when\n"
               "    there is at least one run to evaluate.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
               "    >>> vesko_core.simulate_qubo_runs(qubo, [1, 0], n_runs=3, noise_level=0.2, seed=7)\n"
               "    ([[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])\n")
