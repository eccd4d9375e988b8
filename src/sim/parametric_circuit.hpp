// A gate list compiled once whose parameters may stand for entries of a
// parameter vector theta, run for one theta (the statevector) or for many at
// once (expectations of a diagonal observable), on the statevector's engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../runtime/result_storage.hpp"
#include "statevector_backend.hpp"

namespace vesko {

// A placeholder for entry `index` of a parameter vector theta, scaled: it
// stands for the double scale * theta[index], one multiplication in that order.
struct Parameter {
    std::uint64_t index = 0;
    double scale = 1.0;

    friend bool operator==(const Parameter&, const Parameter&) = default;
};

// Parameter indices stop below this: a parameter vector holds at most 2^63 - 1
// values (numpy's largest array), so a larger index could never be bound.
inline constexpr std::uint64_t parameter_index_limit = std::uint64_t{1} << 63;

// The Parameter of `index` and `scale`; ValueError for an index at or above the limit.
Parameter make_parameter(std::uint64_t index, double scale);

// Equal placeholders bind to the same double for every theta: the same index,
// and a scale equal bit for bit (so 0.0 and -0.0 differ, and a NaN equals itself).
bool same_parameter(const Parameter& a, const Parameter& b);
std::size_t parameter_hash(const Parameter& parameter);

// A gate parameter: a number, or a placeholder.
struct GateParameter {
    double value = 0.0;
    std::optional<Parameter> placeholder;

    // The double it stands for: scale * theta[index] for a placeholder.
    double bound(const double* theta) const {
        return placeholder ? placeholder->scale * theta[placeholder->index] : value;
    }
};

// One instruction as the caller wrote it, placeholders and all.
struct ParametricInstruction {
    std::string gate_name;
    std::vector<std::uint64_t> qubit_indices;
    std::vector<GateParameter> params;
};

// The name of the instruction that multiplies amplitude j by
// (cos(angle * d_j), -sin(angle * d_j)): ("diagonal", [], [angle]).
inline constexpr const char* diagonal_gate_name = "diagonal";

struct ParametricCircuit {
public:
    // Checks, in this order: the size limit (run_statevector's, with its
    // message), the diagonal's length (2^n_qubits values), then every
    // instruction as run_statevector checks it, with the same messages, and a
    // "diagonal" instruction without a diagonal.
    ParametricCircuit(std::vector<ParametricInstruction> instructions, std::uint64_t n_qubits,
                      std::optional<std::vector<double>> diagonal);

    std::uint64_t n_qubits() const { return n_qubits_; }
    // One more than the largest placeholder index, 0 without placeholders.
    std::uint64_t n_parameters() const { return n_parameters_; }
    const std::vector<ParametricInstruction>& instructions() const { return instructions_; }
    // The diagonal as given (rebuilt from its distinct values where those are kept).
    std::optional<std::vector<double>> diagonal() const;

    // The final state for `theta` (n_parameters values), written to `parts` as
    // run_statevector writes it.
    void statevector(std::span<const double> theta, ResultStorage<double> parts) const;

    // For each of `rows` rows of `thetas` (row-major, `columns` values a row,
    // which must be n_parameters), sum over j of (re_j * re_j + im_j * im_j) *
    // observable[j], summed as expectation_sum documents. Rows run in parallel
    // on the pool, one state per participant; each row's value is the same
    // whatever the number of participants and whatever rows share its call.
    void expectations(std::span<const double> thetas, std::size_t rows, std::size_t columns,
                      std::span<const double> observable, ResultStorage<double> values) const;

private:
    struct Step {
        CompiledGate gate;
        bool parametric = false;  // its matrix or angle depends on theta
    };

    // `gates` becomes the gates of steps [first_step, end_step) with theta's
    // values in place of the placeholders (its storage reused from row to row).
    void bind_gates(const double* theta, std::size_t first_step, std::size_t end_step,
                    std::vector<CompiledGate>& gates, std::vector<double>& params) const;
    DiagonalValues diagonal_values() const;

    std::vector<ParametricInstruction> instructions_;
    std::uint64_t n_qubits_ = 0;
    std::uint64_t n_parameters_ = 0;
    std::vector<Step> steps_;
    // Steps before the first parametric one: a batch runs them once.
    std::size_t constant_prefix_ = 0;
    bool has_diagonal_ = false;
    // The diagonal: each distinct value once (by its bits) and every
    // amplitude's position among them, or, with too many distinct values,
    // the values themselves.
    std::vector<double> distinct_;
    std::vector<std::uint16_t> index_;
    std::vector<double> values_;
};

// sum_j (re_j * re_j + im_j * im_j) * observable[j] over `size` amplitudes in
// eight partial sums: partial k, starting from 0.0, adds the terms of j = k,
// k + 8, k + 16, ... in that order; the result is
// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
double expectation_sum(const double* parts, const double* observable, std::size_t size);

}  // namespace vesko
