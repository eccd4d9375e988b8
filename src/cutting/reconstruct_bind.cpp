// Python registration of the cut-circuit reconstruction.
#include "../binding/borrowed_sequence.hpp"
#include "../binding/registry.hpp"
#include "reconstruct.hpp"

namespace vesko {
namespace {

// The count records are immutable and held for the call, so the kernel reads
// them in place instead of copying every histogram.
double bind_reconstruct_expectation(py::BorrowedSequence<SubcircuitSampleCounts> counts,
                                    std::vector<SampleCoefficient> coefficients,
                                    std::vector<std::string> subcircuit_labels) {
    // The vectors convert to spans here without another copy. They are parameters of this
    // function, so they outlive the parallel step whose workers read them. The kernel's index also
    // keeps string views into the labels of the records, which is a second reason the records have
    // to stay alive until it returns. Only signed_count_total and shots enter the arithmetic; the
    // histogram maps are not walked again.
    return reconstruct_expectation(counts.values(), coefficients, subcircuit_labels);
}

}  // namespace
}  // namespace vesko

// In the example, sample 0 has E(A) = (3 - 1) / 4 = 0.5 and E(B) = (2 - 2) / 4 = 0, because "00"
// is even and "01" odd. Sample 1 has E(A) = -4 / 4 = -1 and E(B) = 4 / 4 = 1, as "11" holds two
// ones. The order of the errors is part of the contract: all lookups are checked before any term
// is evaluated, so a missing record for the last coefficient is reported ahead of a zero-shot
// record used by the first. Empty coefficients with a nonempty label list return -0.0, provided
// that counts holds no duplicates.
VESKO_FUNCTION(reconstruct_expectation, &vesko::bind_reconstruct_expectation,
               "reconstruct_expectation(counts, coefficients, subcircuit_labels)\n--\n\n"
               "Recombine a cut circuit's sub-circuit counts into the uncut expectation value.\n\n"
               "Uses the cutting identity of qiskit_addon_cutting.reconstruct_expectation_values:\n\n"
               "    expectation = sum over samples s of coefficient(s) * prod over sub-circuits c of E(c, s)\n\n"
               "where E(c, s) = (sum of +count for even-parity bitstrings and -count for odd ones) / shots\n"
               "of the histogram of sub-circuit c in sample s; a bitstring's parity is its number of\n"
               "'1' characters modulo 2, every other character being ignored. The factors of a term\n"
               "are multiplied in the order of subcircuit_labels, and the terms are added from -0.0\n"
               "in the order of coefficients, so the result does not depend on the number of threads.\n\n"
               "subcircuit_labels must list every sub-circuit that takes part in the cut circuit, and\n"
               "each pair (coefficient's sample index, label) must be matched by exactly one\n"
               "SubcircuitSampleCounts in counts. A missing or duplicate histogram raises ValueError\n"
               "instead of contributing zero; records that no coefficient uses are ignored apart from\n"
               "the duplicate check. The outer sum over samples is evaluated in parallel on the shared\n"
               "thread pool.\n\n"
               "Args:\n"
               "    counts: sequence of SubcircuitSampleCounts.\n"
               "    coefficients: sequence of SampleCoefficient, one per joint QPD sample.\n"
               "    subcircuit_labels: sequence of str, the labels of the participating sub-circuits.\n\n"
               "Returns:\n"
               "    The expectation value as a float.\n\n"
               "Raises:\n"
               "    ValueError: checked in this order: subcircuit_labels is empty; two records share\n"
               "        a (sample index, label); a (sample index, label) a coefficient needs has no\n"
               "        record; a record that is used has shots == 0.\n"
               "\n"
               "Example:\n"
               "    >>> from vesko_core import cutting\n"
               "    >>> counts = [cutting.SubcircuitSampleCounts(0, \"A\", {\"0\": 3, \"1\": 1}, 4),\n"
               "    ...           cutting.SubcircuitSampleCounts(0, \"B\", {\"00\": 2, \"01\": 2}, 4),\n"
               "    ...           cutting.SubcircuitSampleCounts(1, \"A\", {\"1\": 4}, 4),\n"
               "    ...           cutting.SubcircuitSampleCounts(1, \"B\", {\"11\": 4}, 4)]\n"
               "    >>> coefficients = [cutting.SampleCoefficient(0, 0.5), cutting.SampleCoefficient(1, -0.5)]\n"
               "    >>> # sample 0 adds 0.5 * (0.5 * 0.0), sample 1 adds -0.5 * (-1.0 * 1.0)\n"
               "    >>> cutting.reconstruct_expectation(counts, coefficients, [\"A\", \"B\"])\n"
               "    0.5\n")
