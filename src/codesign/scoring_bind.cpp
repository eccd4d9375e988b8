// Python registration of the criticality ranking and EquilibriumScore.
#include "../binding/registry.hpp"
#include "qubo_bind.hpp"
#include "scoring.hpp"

namespace vesko {
namespace {

// Binds the criticality ranking as a Python function and EquilibriumScore as a class with
// read-only attributes. Incoming ((i, j), w) tuples become QuboTerms through the converter in
// qubo_bind.hpp, the wrapper hands the kernel storage to fill, and the filled values go back to be
// converted into a list of tuples. The score class adds no computation: its attributes read the
// struct's members, its repr is the native text form, and its state names follow the member
// pointers in the same order.
VectorStorage<RankedVariable>::Values bind_qubo_criticality(QuboTerms qubo, std::uint64_t n_vars) {
    using namespace py::object_bytes;
    // Each pair becomes a 2-tuple of an int and a float in a list slot.
    VectorStorage<RankedVariable> ranked(list_slot + pair + int_value + float_value);
    // The per-pair byte count given to the storage enters the kernel's memory check, so an n_vars
    // too large for the Python result as well as the native arrays is refused before anything is
    // allocated for the ranking.
    qubo_criticality(qubo, n_vars, ranked);
    // A returned member is not moved implicitly, so without std::move the whole ranking would be
    // copied.
    return std::move(ranked.values);
}

}  // namespace
}  // namespace vesko

// The signature line must name as many parameters as the wrapper takes, here two, or the build
// stops. In the docstring's example, variable 0 sums 1.0 + 2.0 = 3.0 and variable 1 the same; the
// stable sort keeps 0 ahead of 1, then come 0.5 for variable 2 and 0.0 for the untouched variable
// 3.
VESKO_FUNCTION(qubo_criticality, &vesko::bind_qubo_criticality,
               "qubo_criticality(qubo, n_vars)\n--\n\n"
               "Ranks the variables of a QUBO by how much weight rests on them.\n\n"
               "The criticality of variable k is the sum of |w| over the terms that touch it, in\n"
               "term order: a linear term ((k, k), w) counts once, a quadratic term counts on both\n"
               "of its variables. A term with an index >= n_vars is ignored as a whole. The\n"
               "result is the usual `ranked` input of ecc.select_patches, which spends the\n"
               "physical-qubit budget on the variables where a bit flip costs most.\n\n"
               "Args:\n"
               "    qubo: sequence of ((i, j), w) tuples.\n"
               "    n_vars: number of variables.\n\n"
               "Returns:\n"
               "    A list of n_vars (index, criticality) tuples, largest criticality first; equal\n"
               "    criticalities, and untouched variables (0.0, last), in ascending index order.\n\n"
               "Raises:\n"
               "    MemoryError: if n_vars variables cannot fit in memory.\n"
               "    A NaN criticality cannot be ranked: with n_vars >= 2 it is an internal fault.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0), ((2, 2), 0.5)]\n"
               "    >>> vesko_core.qubo_criticality(qubo, 4)\n"
               "    [(0, 3.0), (1, 3.0), (2, 0.5), (3, 0.0)]\n")

VESKO_CLASS(EquilibriumScore,
    .doc("Equilibrium score for a single Stackelberg iteration.")
    .readonly<&EquilibriumScore::kappa>("kappa", "Calibration margin κ ∈ [0.0, 1.0]. Higher is more trustworthy.")
    .readonly<&EquilibriumScore::confidence>("confidence", "Raw confidence from the validator.")
    .readonly<&EquilibriumScore::energy_gap>("energy_gap",
                                             "Absolute energy gap between best and second-best solution.")
    .readonly<&EquilibriumScore::iterations>("iterations",
                                             "Number of solver iterations taken to reach this score.")
    .readonly<&EquilibriumScore::kappa_std>("kappa_std",
                                            "Standard deviation of κ across all scored iterations (0.0 if < 2).")
    .repr<&equilibrium_score_repr>()
    .state<&EquilibriumScore::kappa, &EquilibriumScore::confidence, &EquilibriumScore::energy_gap,
           &EquilibriumScore::iterations, &EquilibriumScore::kappa_std>(
        "(kappa, confidence, energy_gap, iterations, kappa_std)"));
