// Python registration of the cutting records.
#include "../binding/registry.hpp"
#include "records.hpp"

namespace vesko {
namespace {

// Turns the two cutting records into Python classes whose fields can only be read. A count
// histogram goes through a factory that derives its parity total from counts, and the same factory
// rebuilds the record from saved state, so both paths give the same total. A coefficient record
// has nothing derived and is built straight from its fields. Both records carry sample_index,
// which ties a histogram to the coefficient of its joint sample.
SubcircuitSampleCounts make_subcircuit_sample_counts(std::uint64_t sample_index, std::string subcircuit_label,
                                                     std::unordered_map<std::string, std::uint64_t> counts,
                                                     std::uint64_t shots) {
    // Computed before the return statement, because the initializers there run left to right:
    // written inline as the last one, this call could read a map already moved from.
    double signed_count_total = signed_count_sum(counts);
    return {sample_index, std::move(subcircuit_label), std::move(counts), shots, signed_count_total};
}

}  // namespace
}  // namespace vesko

// Python sees four attributes; the parity total is not among them. Parities multiply under
// concatenation: two registers reading 1 and 1 give (-1) * (-1) = +1, and the joined string 11 has
// even parity, also +1.
VESKO_CLASS(SubcircuitSampleCounts,
    .constructor<&make_subcircuit_sample_counts>("(sample_index, subcircuit_label, counts, shots)")
    .doc("One measured count histogram: one sub-circuit, run on real hardware, for one joint QPD sample.\n\n"
         "counts maps each measured bitstring (the sub-circuit's classical registers, observable\n"
         "measurements and QPD measurements concatenated) to its shot count; shots is the\n"
         "denominator of the sub-circuit's expectation value. Only the parity of the whole\n"
         "bitstring is used: the parities of two concatenated registers multiply, so it\n"
         "reproduces the product of the QPD factor and the observable outcome that\n"
         "qiskit_addon_cutting's reconstruct_expectation_values uses. The record is immutable.")
    .readonly<&SubcircuitSampleCounts::sample_index>("sample_index")
    .readonly<&SubcircuitSampleCounts::subcircuit_label>("subcircuit_label")
    .readonly<&SubcircuitSampleCounts::counts>("counts")
    .readonly<&SubcircuitSampleCounts::shots>("shots")
    .repr<&subcircuit_sample_counts_repr>()
    // The parity total is derived, so the record is rebuilt as its constructor builds it.
    .state_rebuilt_by<&make_subcircuit_sample_counts, &SubcircuitSampleCounts::sample_index,
                      &SubcircuitSampleCounts::subcircuit_label, &SubcircuitSampleCounts::counts,
                      &SubcircuitSampleCounts::shots>("(sample_index, subcircuit_label, counts, shots)"));

// The saved state lists the fields in constructor order.
VESKO_CLASS(SampleCoefficient,
    .constructor_from_fields<std::uint64_t, double>("(sample_index, coefficient)")
    .doc("The real coefficient of one joint QPD sample, as generate_cutting_experiments returns it\n"
         "(the first item of each (coefficient, weight type) pair). The record is immutable.")
    .readonly<&SampleCoefficient::sample_index>("sample_index")
    .readonly<&SampleCoefficient::coefficient>("coefficient")
    .repr<&sample_coefficient_repr>()
    .state<&SampleCoefficient::sample_index, &SampleCoefficient::coefficient>("(sample_index, coefficient)"));
