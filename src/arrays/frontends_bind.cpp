// The tour QUBO as three arrays (first, second, weight) in the dict's order,
// written by the kernel into the arrays' storage.
#include "../graphs/frontends.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

std::tuple<py::Ref, py::Ref, py::Ref> bind_vrp_qubo_terms(std::vector<std::vector<double>> dist, double penalty_a, double penalty_b) {
    py::numpy::ResultArray<std::int64_t> first(py::numpy::Element::int64, "the tour QUBO");
    py::numpy::ResultArray<std::int64_t> second(py::numpy::Element::int64, "the tour QUBO");
    py::numpy::ResultArray<double> weights(py::numpy::Element::float64, "the tour QUBO");
    vrp_qubo_terms(dist, penalty_a, penalty_b, first, second, weights);
    return {first.array(), second.array(), weights.array()};
}

}  // namespace
}  // namespace vesko

VESKO_ARRAY_FUNCTION(vrp_qubo_terms, &vesko::bind_vrp_qubo_terms,
                     "vrp_qubo_terms(dist, penalty_a, penalty_b)\n--\n\n"
                     "vesko_core.vrp_qubo_terms as index and weight arrays.\n\n"
                     "The one-hot tour QUBO of a routing instance over its depot-augmented n x n distance\n"
                     "matrix, with the same keys, weights (bit for bit), order, arguments, checks and\n"
                     "errors as vesko_core.vrp_qubo_terms; a key's variables are given by index instead\n"
                     "of by name: variable x_{i}_{t} (node i at tour position t) has index i * n + t.\n\n"
                     "Args:\n"
                     "    dist: n x n distance matrix (sequence of rows of floats); d(u, v) = dist[u][v]\n"
                     "        is the cost of node v following node u. The diagonal is never read.\n"
                     "    penalty_a: A, the weight of the one-hot constraints.\n"
                     "    penalty_b: B, the weight of the tour length.\n\n"
                     "Returns:\n"
                     "    (first, second, weights): two int64 arrays of variable indices and a float64\n"
                     "    array, one entry per key of vesko_core.vrp_qubo_terms's dict in its iteration\n"
                     "    order (ascending first, then second index). first names the variable whose\n"
                     "    name sorts first; a linear term has first == second.\n\n"
                     "Raises:\n"
                     "    ValueError: if dist is not square (\"distance matrix must be square\"), or has\n"
                     "        more than 65536 rows (variable indices must fit 32 bits).\n"
                     "    MemoryError: if the result cannot be allocated.\n"
                     "\n"
                     "Example:\n"
                     "    >>> import vesko_core_arrays\n"
                     "    >>> first, second, weights = vesko_core_arrays.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], 1.0, 0.5)\n"
                     "    >>> len(weights), first[:4].tolist(), second[:4].tolist(), weights[:4].tolist()\n"
                     "    (10, [0, 0, 0, 0], [0, 1, 2, 3], [-2.0, 2.0, 2.0, 1.5])\n")
