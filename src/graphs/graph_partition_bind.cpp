// Python registration of the Stoer-Wagner bisection.
#include "../binding/registry.hpp"
#include "graph_partition.hpp"

namespace vesko::py {

// An edge (i, j, weight): a 3-tuple of two unsigned integers and a float.
template <>
struct Converter<WeightedEdge> {
    // Sees one edge at a time and does not know n_nodes, so it checks neither the endpoints' range
    // nor the weight; an edge such as (7, 0, 1.0) passes through here even when n_nodes is 4.
    static WeightedEdge from_py(PyObject* object) {
        // Delegates to the tuple converter and unpacks by position, so the Python tuple's order
        // has to stay i, j, weight.
        auto [i, j, weight] = Converter<std::tuple<std::uint64_t, std::uint64_t, double>>::from_py(object);
        // Aggregate initialization follows the field order of WeightedEdge. Moving weight among
        // the indices there would fail to compile as a narrowing conversion, but swapping i and j
        // would go unnoticed.
        return WeightedEdge{i, j, weight};
    }
};

}  // namespace vesko::py

namespace vesko {
namespace {

// Adapts the kernel's struct to a plain tuple, whose element order is the (cut_weight, side_a)
// order callers unpack. The wrapper owns the converted edges for the whole call.
std::tuple<double, std::vector<std::uint64_t>> bind_stoer_wagner_bisect(std::vector<WeightedEdge> edges,
                                                                         std::uint64_t n_nodes) {
    Bisection bisection = stoer_wagner_bisect(edges, n_nodes);
    // The explicit move matters: side_a is a member of a local, so without it the list would be
    // copied into the tuple.
    return {bisection.cut_weight, std::move(bisection.side_a)};
}

}  // namespace
}  // namespace vesko

// The text up to the "--" line is the form CPython parses into __text_signature__, so keep its
// parameter names in step with the wrapper. In the example below, the first phase visits 0, 1, 2,
// 3 and cuts off node 3 at 3.0, then merges it into 2; the second cuts off the group [2, 3] at
// 1.0; the third cuts off [1, 2, 3] at 3.0, so the second wins.
VESKO_FUNCTION(stoer_wagner_bisect, &vesko::bind_stoer_wagner_bisect,
               "stoer_wagner_bisect(edges, n_nodes)\n--\n\n"
               "Bisect a weighted undirected graph along a global minimum cut (Stoer-Wagner).\n\n"
               "Each of the n_nodes - 1 phases grows a maximum-adjacency ordering from the lowest\n"
               "active node (the lowest index wins equal connection weights), takes the cut of the\n"
               "last node, and merges the last node into the one before it. The first phase with the\n"
               "smallest cut wins; every sum runs in the order of the reference implementation.\n\n"
               "Args:\n"
               "    edges: sequence of (i, j, weight) tuples with 0-based node indices, one entry per\n"
               "        undirected edge (not both (i, j) and (j, i): both would count); repeated\n"
               "        entries add up and self-loops have no effect. Weights should be\n"
               "        non-negative: Stoer-Wagner, like its max-flow relatives, assumes\n"
               "        non-negative capacities.\n"
               "    n_nodes: total node count, isolated nodes included; they land on whichever side\n"
               "        the algorithm places them and add no cut weight either way.\n\n"
               "Returns:\n"
               "    (cut_weight, side_a): side_a lists the nodes of one side of the minimum cut, in\n"
               "    the order the merges grouped them (not sorted); the other side, side_b, is every\n"
               "    other index in range(n_nodes). Both sides are non-empty.\n\n"
               "Raises:\n"
               "    ValueError: if n_nodes < 2; if an edge between distinct nodes has a NaN or -inf\n"
               "        weight; or if no phase finds a cut below +inf (\"no cut found\").\n"
               "    MemoryError: if the n_nodes x n_nodes weight matrix cannot be allocated.\n"
               "An endpoint at or above n_nodes is an internal fault (\"index out of bounds\"),\n"
               "reported for the first such endpoint, before any weight is checked.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> vesko_core.stoer_wagner_bisect([(0, 1, 3.0), (1, 2, 1.0), (2, 3, 3.0)], 4)\n"
               "    (1.0, [2, 3])\n")
