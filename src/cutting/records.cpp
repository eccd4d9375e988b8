// Text forms of the cutting records.
#include "records.hpp"

#include "../text/text_forms.hpp"

namespace vesko {

std::string sample_coefficient_repr(const SampleCoefficient& record) {
    return "SampleCoefficient(sample_index=" + std::to_string(record.sample_index) +
           ", coefficient=" + text::float_text(record.coefficient) + ")";
}

std::string subcircuit_sample_counts_repr(const SubcircuitSampleCounts& record) {
    return "SubcircuitSampleCounts(sample_index=" + std::to_string(record.sample_index) +
           ", subcircuit_label=" + text::quoted_text(record.subcircuit_label) +
           ", shots=" + std::to_string(record.shots) + ")";
}

}  // namespace vesko
