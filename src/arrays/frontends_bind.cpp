// The tour QUBO as three arrays (first, second, weight) in the dict's order,
// written by the kernel into the arrays' storage.
#include "../graphs/frontends.hpp"
#include "../graphs/frontends_doc.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

// Unlike the three-argument call, which returns a TourQubo, this one hands the kernel the result
// arrays themselves. No size is given here, so the number of terms is settled inside the kernel.
std::tuple<py::Ref, py::Ref, py::Ref> bind_vrp_qubo_terms(std::vector<std::vector<double>> dist, double penalty_a, double penalty_b) {
    py::numpy::ResultArray<std::int64_t> first(py::numpy::Element::int64, "the tour QUBO");
    py::numpy::ResultArray<std::int64_t> second(py::numpy::Element::int64, "the tour QUBO");
    py::numpy::ResultArray<double> weights(py::numpy::Element::float64, "the tour QUBO");
    // first and second have the same type, so exchanging them would compile and silently reverse
    // each index pair.
    vrp_qubo_terms(dist, penalty_a, penalty_b, first, second, weights);
    // The arrays are taken only after the kernel has filled them; without a shape argument they
    // stay one-dimensional.
    return {first.array(), second.array(), weights.array()};
}

}  // namespace
}  // namespace vesko

// In the example n is 2, so indices 0 to 3 stand for x_0_0, x_0_1, x_1_0 and x_1_1. The 10 entries
// are 4 linear terms and 6 pairs. The fourth entry, (0, 3), has weight 1.5, which equals 0.5 *
// (1.0 + 2.0), penalty_b times the distances in both directions.
VESKO_FUNCTION(vrp_qubo_terms, &vesko::bind_vrp_qubo_terms,
               docstring_with(docs::vrp_qubo_terms,
                   "Returns:\n"
                   "    (first, second, weights): two int64 arrays of variable indices and a float64\n"
                   "    array, one entry per key of vesko_core.vrp_qubo_terms's dict in its iteration\n"
                   "    order (ascending first, then second index). Variable x_{i}_{t} (node i at tour\n"
                   "    position t) has index i * n + t; first names the variable whose name sorts\n"
                   "    first, and a linear term has first == second.\n",
                   "Example:\n"
                   "    >>> import vesko_core_arrays\n"
                   "    >>> first, second, weights = vesko_core_arrays.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], 1.0, 0.5)\n"
                   "    >>> len(weights), first[:4].tolist(), second[:4].tolist(), weights[:4].tolist()\n"
                   "    (10, [0, 0, 0, 0], [0, 1, 2, 3], [-2.0, 2.0, 2.0, 1.5])\n"))
