// Python registration of the three calibration corrections.
#include "../binding/registry.hpp"
#include "../codesign/qubo_bind.hpp"
#include "calibration.hpp"

namespace vesko {
namespace {

// The two lists are indexed differently: detunings is dense, its position being the site index,
// while offsets is sparse and names its sites. Their lengths therefore need not match, and an
// empty offsets list returns the detunings with 0.0 subtracted from each. The kernel takes both by
// const reference and builds a new vector, so the result shares no storage with the arguments.
std::vector<double> bind_apply_detuning_correction(std::vector<double> detunings, std::vector<SiteOffset> offsets) {
    return apply_detuning_correction(detunings, offsets);
}

// Both parameters have the same type, so swapping them here or in the call would still compile and
// would divide the errors by the strengths. The first list fixes the length and order of the
// result; the second is only looked up by key, and its entries for pairs absent from couplings
// have no effect.
std::vector<QuboTerm> bind_apply_coupling_correction(QuboTerms couplings, QuboTerms errors) {
    return apply_coupling_correction(couplings, errors);
}

// Two plain doubles, so here too only the order tells the drive from its error. The kernel is
// inline in calibration.hpp and shares correction_denominator with the coupling correction, so a
// change to the floor moves both. An error of -0.5 gives the denominator 0.5 and turns 10.0 into
// 20.0; an error of -0.995 sums to about 0.005, is raised to 0.01 and gives 1000.0.
double bind_apply_rabi_correction(double rabi_frequency, double global_rabi_error) {
    return apply_rabi_correction(rabi_frequency, global_rabi_error);
}

}  // namespace
}  // namespace vesko

// The opening line of each docstring, closed by "--" and a blank line, is the form CPython reads
// as a text signature, so it must keep the function's name and parameter names. In the example
// site 1 is recorded twice: the map first holds 0.5, then 0.25, and 2.0 - 0.25 gives 1.75. Site 7
// is stored too, but the loop stops after index 2 and never looks it up.
VESKO_FUNCTION(apply_detuning_correction, &vesko::bind_apply_detuning_correction,
               "apply_detuning_correction(detunings, offsets)\n--\n\n"
               "Subtract measured per-site detuning offsets from the requested detunings.\n\n"
               "offsets records the hardware's measured detuning errors as (site index, offset in MHz)\n"
               "pairs; when a site occurs more than once the last pair wins. For each index i of\n"
               "detunings the offset recorded for site i, if any, is subtracted; offsets for sites\n"
               "past the end of detunings are ignored. A new list is returned and nothing else\n"
               "changes.\n\n"
               "Args:\n"
               "    detunings: sequence of floats, one per site.\n"
               "    offsets: sequence of (site_index, offset) tuples, site_index a non-negative int.\n\n"
               "Returns:\n"
               "    A new list of floats, as long as detunings.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> vesko_core.apply_detuning_correction([1.0, 2.0, 3.0], [(1, 0.5), (1, 0.25), (7, 9.0)])\n"
               "    [1.0, 1.75, 3.0]\n")

VESKO_FUNCTION(apply_coupling_correction, &vesko::bind_apply_coupling_correction,
               "apply_coupling_correction(couplings, errors)\n--\n\n"
               "Divide each coupling strength by one plus its measured fractional error.\n\n"
               "Each ((i, j), J) of couplings becomes ((i, j), J / (1.0 + error)), where error is the\n"
               "last entry of errors under the same ordered key (i, j) (the reversed key (j, i) is a\n"
               "different key), or 0.0 when there is none. The denominator is clamped to at least\n"
               "0.01 (a NaN sum counts as below it) to prevent division by zero. Couplings with\n"
               "equal keys are each corrected and kept; a new list is returned.\n\n"
               "Args:\n"
               "    couplings: sequence of ((site_i, site_j), J) tuples, the shape of a QUBO term list.\n"
               "    errors: sequence of ((site_i, site_j), fractional_error) tuples.\n\n"
               "Returns:\n"
               "    A new list of ((site_i, site_j), corrected J) tuples in the order of couplings.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> vesko_core.apply_coupling_correction([((0, 1), 2.0), ((1, 2), 2.0)], [((0, 1), 1.0)])\n"
               "    [((0, 1), 1.0), ((1, 2), 2.0)]\n")

VESKO_FUNCTION(apply_rabi_correction, &vesko::bind_apply_rabi_correction,
               "apply_rabi_correction(rabi_frequency, global_rabi_error)\n--\n\n"
               "Pre-distort the global Rabi drive against its measured fractional error.\n\n"
               "The hardware multiplies the requested drive by 1.0 + global_rabi_error, so the\n"
               "target is requested as rabi_frequency / (1.0 + global_rabi_error), with the same\n"
               "clamp of the denominator to at least 0.01 as apply_coupling_correction (a NaN error\n"
               "gives 0.01). rabi_frequency is in any unit, for example MHz; an error of 0.0 means a\n"
               "perfect drive.\n\n"
               "Returns:\n"
               "    The corrected frequency as a float.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> vesko_core.apply_rabi_correction(10.0, 0.25)\n"
               "    8.0\n"
               "    >>> vesko_core.apply_rabi_correction(10.0, -1.0)  # the denominator is clamped to 0.01\n"
               "    1000.0\n")
