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

// A gate parameter: a number, or a placeholder that stands for scale * theta[index].
struct GateParameter {
    double value = 0.0;
    bool is_placeholder = false;
    std::uint64_t index = 0;
    double scale = 1.0;

    // The double it stands for: scale * theta[index], one multiplication.
    double bound(const double* theta) const { return is_placeholder ? scale * theta[index] : value; }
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

class ParametricCircuit {
public:
    // Checks, in this order: the size limit (as run_statevector, named after
    // the class), the diagonal's length (2^n_qubits values), then every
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

    // For each of `rows` rows of `thetas` (row-major, n_parameters values a row),
    // sum over j of (re_j * re_j + im_j * im_j) * observable[j], summed as
    // expectation_sum documents; rows run in parallel on the pool.
    void expectations(std::span<const double> thetas, std::size_t rows, std::span<const double> observable,
                      ResultStorage<double> values) const;

private:
    struct Step {
        CompiledGate gate;
        bool parametric = false;  // its matrix or angle depends on theta
    };

    // The gates of steps [first_step, end_step) with theta's values in place of
    // the placeholders.
    std::vector<CompiledGate> bound_gates(const double* theta, std::size_t first_step, std::size_t end_step) const;
    DiagonalValues diagonal_values() const;

    std::vector<ParametricInstruction> instructions_;
    std::uint64_t n_qubits_ = 0;
    std::uint64_t n_parameters_ = 0;
    std::vector<Step> steps_;
    std::size_t constant_prefix_ = 0;  // steps before the first parametric one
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
