// Expectation reconstruction: validate every (sample, sub-circuit) lookup up
// front, evaluate one term per coefficient in parallel, sum the terms in order.
#include "reconstruct.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../parallel/thread_pool.hpp"
#include "../text/text_forms.hpp"

namespace vesko {

namespace {

using RecordKey = std::pair<std::uint64_t, std::string_view>;

struct RecordKeyHash {
    std::size_t operator()(const RecordKey& key) const noexcept {
        std::uint64_t h = std::hash<std::string_view>{}(key.second);
        h ^= key.first * 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

using RecordIndex = std::unordered_map<RecordKey, const SubcircuitSampleCounts*, RecordKeyHash>;

std::string sample_and_label(std::uint64_t sample_index, std::string_view label) {
    return "for sample " + std::to_string(sample_index) + " / subcircuit " + text::quoted_text(label);
}

// One coefficient's term, or the used record whose shots are 0.
struct Term {
    double value = 0.0;
    const SubcircuitSampleCounts* zero_shots = nullptr;
};

}  // namespace

double reconstruct_expectation(std::span<const SubcircuitSampleCounts* const> counts,
                               std::span<const SampleCoefficient> coefficients,
                               std::span<const std::string> subcircuit_labels) {
    if (subcircuit_labels.empty()) throw ValueError("subcircuit_labels must not be empty");

    // Every record takes part in the duplicate check, used or not.
    InterruptPoints points;
    RecordIndex index;
    index.reserve(counts.size());
    for (const SubcircuitSampleCounts* record : counts) {
        points.add(32);
        auto [position, inserted] =
            index.try_emplace(RecordKey{record->sample_index, record->subcircuit_label}, record);
        if (!inserted)
            throw ValueError("duplicate SubcircuitSampleCounts " +
                             sample_and_label(record->sample_index, record->subcircuit_label));
    }

    // Every lookup is checked before the parallel step, so that it can only fail
    // on shots == 0. The records are looked up again there rather than kept in a
    // coefficients x labels table, whose size the caller's two lists could blow up.
    const std::size_t n_labels = subcircuit_labels.size();
    for (const SampleCoefficient& coefficient : coefficients) {
        for (const std::string& label : subcircuit_labels)
            if (index.find(RecordKey{coefficient.sample_index, label}) == index.end())
                throw ValueError("missing SubcircuitSampleCounts " + sample_and_label(coefficient.sample_index, label));
        points.add(32 * n_labels);
    }

    auto evaluate = [&](std::size_t c) -> Term {
        double product = 1.0;
        for (std::size_t l = 0; l < n_labels; ++l) {
            // Found: every lookup was checked above, and the index is not changed since.
            const SubcircuitSampleCounts* record =
                index.find(RecordKey{coefficients[c].sample_index, subcircuit_labels[l]})->second;
            if (record->shots == 0) return Term{0.0, record};
            product = product * (record->signed_count_total / static_cast<double>(record->shots));
        }
        return Term{coefficients[c].coefficient * product, nullptr};
    };
    // Each task writes only its own slot; a shots == 0 failure is recorded in the
    // slot rather than thrown, so the one reported is the first in coefficient order.
    std::vector<Term> terms(coefficients.size());
    // A lookup costs a few dozen simple operations (hashing the label, comparing it).
    parallel::parallel_for(
        coefficients.size(), [&](std::size_t c) { terms[c] = evaluate(c); },
        std::max<std::uint64_t>(1, interrupt::operations_per_poll / (32 * n_labels)));

    double expectation = -0.0;
    for (const Term& term : terms) {
        if (term.zero_shots)
            throw ValueError("SubcircuitSampleCounts " +
                             sample_and_label(term.zero_shots->sample_index, term.zero_shots->subcircuit_label) +
                             " has shots == 0");
        expectation += term.value;
    }
    return expectation;
}

}  // namespace vesko
