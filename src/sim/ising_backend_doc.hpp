// The docstring of qubo_energy_spectrum, which both modules' declarations take: vesko_core's
// as it is, vesko_core_arrays's with the blocks its numpy results change.
#pragma once

namespace vesko::py::docs {

// Holds the Python help text for the spectrum function as an inline constant, so several
// translation units can include it and share one definition. The first line and the "--" after it
// follow CPython's signature convention, which inspect reads, so the argument names there must
// match the registered ones. In the example, counters 0 to 3 give 0, -1, -1 and -1 - 1 + 2 = 0;
// counters 1 and 2 tie, the lower wins, and its only set bit is variable 0, hence [1, 0].
inline constexpr char qubo_energy_spectrum[] =
    "qubo_energy_spectrum(qubo, n_vars)\n--\n\n"
    "Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments.\n\n"
    "For every assignment x (variable k is bit k of the enumeration counter) the energy\n"
    "E(x) = sum of w * x_i * x_j over the terms, in list order; a term with i == j is the\n"
    "linear term w * x_i, the convention of the package's QUBO dictionaries that map a\n"
    "pair of variables to a weight. Duplicate entries and both orders of a pair count.\n"
    "This one pass replaces the separate brute-force enumerations of the validator,\n"
    "the co-design solver and the backend.\n\n"
    "Args:\n"
    "    qubo: sequence of ((i, j), w) tuples, i and j non-negative ints, w a float.\n"
    "    n_vars: number of variables, at most 20.\n\n"
    "Returns:\n"
    "    (best_assignment, best_energy, sorted_distinct_energies): best_assignment is a\n"
    "    list of 0/1 bits indexed by variable (the lowest counter wins a tie),\n"
    "    best_energy the minimum found exactly as summed, and the levels the ascending\n"
    "    distinct energies rounded to nine decimals.\n\n"
    "Raises:\n"
    "    SizeViolation: if n_vars > 20.\n"
    "\n"
    "Example:\n"
    "    >>> import vesko_core\n"
    "    >>> terms = {(0, 0): -1.0, (1, 1): -1.0, (0, 1): 2.0}  # a QUBO dict, such as dimod's to_qubo()[0]\n"
    "    >>> vesko_core.qubo_energy_spectrum(list(terms.items()), 2)\n"
    "    ([1, 0], -1.0, [-1.0, 0.0])\n";

}  // namespace vesko::py::docs
