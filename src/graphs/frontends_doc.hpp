// The docstring of vrp_qubo_terms, which both modules' declarations take: vesko_core's
// as it is, vesko_core_arrays's with the blocks its numpy results change.
#pragma once

namespace vesko::py::docs {

// The text up to the "--" line follows CPython's convention for a signature that inspect can read,
// so its layout matters. In the example n = 2, so positions 0 and 1 are each other's neighbour
// both ways round the tour, and x_0_0 with x_1_1 collects both steps: 0.5 * 1.0 + 0.5 * 2.0 = 1.5.
// The linear weight is -A from the node's constraint and -A from the position's, hence -2.0. The
// ten keys are four linear terms and all six pairs of the four variables. An empty matrix passes
// the square check and yields an empty dict.
inline constexpr char vrp_qubo_terms[] =
    "vrp_qubo_terms(dist, penalty_a, penalty_b)\n--\n\n"
    "One-hot tour QUBO of a routing instance over its depot-augmented distance matrix.\n\n"
    "Variable x_{i}_{t} is 1 when augmented node i occupies tour position t (n nodes,\n"
    "n positions, the tour cyclic). The terms encode\n\n"
    "    A * sum_i (1 - sum_t x_i_t)**2 + A * sum_t (1 - sum_i x_i_t)**2\n"
    "      + B * sum_{u != v} sum_t d(u, v) * x_u_t * x_v_{(t+1) mod n}\n\n"
    "expanded with x**2 = x and with the constant offsets dropped, as in the package's\n"
    "pure-Python vrp_qubo. Weights are accumulated in that reference's fixed order\n"
    "(every node's constraint, then every position's, then the tour length), so they\n"
    "equal its weights bit for bit; a key is kept even when its weight is 0.0.\n\n"
    "Args:\n"
    "    dist: n x n distance matrix (sequence of rows of floats); d(u, v) = dist[u][v]\n"
    "        is the cost of node v following node u. The diagonal is never read.\n"
    "    penalty_a: A, the weight of the one-hot constraints.\n"
    "    penalty_b: B, the weight of the tour length.\n\n"
    "Returns:\n"
    "    dict from (name, name) tuples to float weights. Each key orders its two names by\n"
    "    string comparison (so 'x_0_10' comes before 'x_0_2'); a linear term is\n"
    "    (name, name). Keys are inserted in ascending order of the variable indices\n"
    "    (i * n + t) of the first, then the second name, so the order is the same on\n"
    "    every run. All keys naming a variable share one str object.\n\n"
    "Raises:\n"
    "    ValueError: if dist is not square (\"distance matrix must be square\"), or has\n"
    "        more than 65536 rows (variable indices must fit 32 bits).\n"
    "    MemoryError: if the result cannot be allocated.\n"
    "\n"
    "Example:\n"
    "    >>> import vesko_core\n"
    "    >>> terms = vesko_core.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], penalty_a=1.0, penalty_b=0.5)\n"
    "    >>> len(terms), terms[(\"x_0_0\", \"x_0_0\")], terms[(\"x_0_0\", \"x_1_1\")]\n"
    "    (10, -2.0, 1.5)\n";

}  // namespace vesko::py::docs
