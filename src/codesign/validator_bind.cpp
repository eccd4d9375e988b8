// Python registration of the noisy run simulation.
#include <array>

#include "../binding/registry.hpp"
#include "qubo_bind.hpp"
#include "validator.hpp"
#include "validator_doc.hpp"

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

VESKO_FUNCTION(simulate_qubo_runs, &vesko::bind_simulate_qubo_runs, docs::simulate_qubo_runs)
