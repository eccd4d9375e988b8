// Parametric circuits: the gate list is checked and compiled once; a theta only
// rebuilds the matrices of the gates whose parameters stand for its entries,
// with the same formulas as run_statevector, so a bound circuit runs exactly
// as run_statevector runs the same list with those doubles written in.
#include "parametric_circuit.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "../parallel/thread_pool.hpp"
#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/memory.hpp"
#include "../runtime/simd.hpp"

namespace vesko {
namespace {

// A diagonal with more distinct values than this keeps the values themselves,
// and its gates compute a cosine and sine per amplitude.
constexpr std::size_t max_distinct_values = std::size_t{1} << 16;

std::vector<double> placeholders_as_zero(const std::vector<GateParameter>& params) {
    std::vector<double> values;
    values.reserve(params.size());
    for (const GateParameter& param : params) values.push_back(param.placeholder ? 0.0 : param.value);
    return values;
}

bool has_placeholder(const std::vector<GateParameter>& params) {
    return std::any_of(params.begin(), params.end(), [](const GateParameter& p) { return p.placeholder.has_value(); });
}

struct FreeParts {
    void operator()(double* parts) const { std::free(parts); }
};
using StateBuffer = std::unique_ptr<double[], FreeParts>;

StateBuffer new_state(std::size_t size) {
    StateBuffer state(static_cast<double*>(std::malloc(size * 2 * sizeof(double))));
    if (!state) throw std::bad_alloc();
    return state;
}

#pragma GCC diagnostic ignored "-Wpsabi"

// Eight partial sums in `Lanes` registers of the partial sums' width: with two
// lanes, four registers hold partials (0, 1), (2, 3), (4, 5), (6, 7); with four,
// two registers hold (0..3) and (4..7). Either way partial k adds the terms of
// j = k (mod 8) in increasing j.
template <class Lanes>
[[gnu::always_inline]] inline double expectation_sum_with(const double* parts, const double* observable,
                                                          std::size_t size) {
    constexpr std::size_t width = sizeof(Lanes) / sizeof(double);
    constexpr std::size_t registers = 8 / width;
    Lanes sums[registers];
    for (Lanes& sum : sums) sum = Lanes{};
    const std::size_t whole = size / 8 * 8;
    for (std::size_t j = 0; j < whole; j += 8) {
#pragma GCC unroll 4
        for (std::size_t r = 0; r < registers; ++r) {
            // Amplitudes j + r*width onwards: their parts fill two registers.
            Lanes first, second, weights;
            std::memcpy(&first, parts + 2 * (j + r * width), sizeof first);
            std::memcpy(&second, parts + 2 * (j + r * width) + width, sizeof second);
            std::memcpy(&weights, observable + j + r * width, sizeof weights);
            const Lanes a = first * first, b = second * second;
            Lanes real_squares, imag_squares;
            if constexpr (width == 2) {
                real_squares = __builtin_shufflevector(a, b, 0, 2);
                imag_squares = __builtin_shufflevector(a, b, 1, 3);
            } else {
                real_squares = __builtin_shufflevector(a, b, 0, 2, 4, 6);
                imag_squares = __builtin_shufflevector(a, b, 1, 3, 5, 7);
            }
            sums[r] = sums[r] + (real_squares + imag_squares) * weights;
        }
    }
    double partial[8];
    std::memcpy(partial, sums, sizeof partial);
    for (std::size_t j = whole; j < size; ++j) {
        const double re = parts[2 * j], im = parts[2 * j + 1];
        partial[j % 8] = partial[j % 8] + (re * re + im * im) * observable[j];
    }
    return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
           ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

double expectation_sum_baseline(const double* parts, const double* observable, std::size_t size) {
    return expectation_sum_with<simd::f64x2>(parts, observable, size);
}
#if VESKO_X86_64
VESKO_TARGET("avx2") double expectation_sum_avx2(const double* parts, const double* observable, std::size_t size) {
    return expectation_sum_with<simd::f64x4>(parts, observable, size);
}
#else
constexpr auto expectation_sum_avx2 = expectation_sum_baseline;
#endif

}  // namespace

double expectation_sum(const double* parts, const double* observable, std::size_t size) {
    static const auto sum = simd::dispatch(expectation_sum_baseline, expectation_sum_avx2);
    return sum(parts, observable, size);
}

Parameter make_parameter(std::uint64_t index, double scale) {
    if (index >= parameter_index_limit)
        throw ValueError("index " + std::to_string(index) + " is beyond the largest parameter index, " +
                         std::to_string(parameter_index_limit - 1));
    return Parameter{index, scale};
}

bool same_parameter(const Parameter& a, const Parameter& b) {
    return a.index == b.index && std::bit_cast<std::uint64_t>(a.scale) == std::bit_cast<std::uint64_t>(b.scale);
}

std::size_t parameter_hash(const Parameter& parameter) {
    // The scale's bits mixed into the index's (a 64-bit multiplicative hash).
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(parameter.scale);
    return static_cast<std::size_t>((parameter.index * 0x9E3779B97F4A7C15ull) ^ (bits + (bits >> 29)));
}

ParametricCircuit::ParametricCircuit(std::vector<ParametricInstruction> instructions, std::uint64_t n_qubits,
                                     std::optional<std::vector<double>> diagonal)
    : instructions_(std::move(instructions)), n_qubits_(n_qubits) {
    check_statevector_size(n_qubits);
    const std::size_t size = std::size_t{1} << n_qubits;
    if (diagonal && diagonal->size() != size)
        throw ValueError("diagonal has " + std::to_string(diagonal->size()) + " values, but a state of " +
                         std::to_string(n_qubits) + " qubits has " + std::to_string(size) + " amplitudes");
    has_diagonal_ = diagonal.has_value();
    steps_.reserve(instructions_.size());
    for (const ParametricInstruction& instruction : instructions_) {
        for (const GateParameter& param : instruction.params)
            if (param.placeholder) n_parameters_ = std::max(n_parameters_, param.placeholder->index + 1);
        Step step;
        if (instruction.gate_name == diagonal_gate_name && instruction.qubit_indices.empty()) {
            if (!has_diagonal_)
                throw ValueError("a 'diagonal' instruction needs the circuit's diagonal, and none was given");
            // As a rotation without its angle fails in run_statevector.
            if (instruction.params.empty()) throw_index_fault(0, 0);
            step.gate.kind = GateKind::diagonal;
            step.gate.angle = instruction.params[0].value;
        } else {
            step.gate = compile_gate({instruction.gate_name, instruction.qubit_indices,
                                      placeholders_as_zero(instruction.params)},
                                     n_qubits);
        }
        // Only a matrix or an angle depends on theta; two-qubit gates ignore parameters.
        step.parametric = step.gate.kind != GateKind::cx && step.gate.kind != GateKind::cz &&
                          step.gate.kind != GateKind::swap && has_placeholder(instruction.params);
        steps_.push_back(step);
    }
    constant_prefix_ = static_cast<std::size_t>(
        std::find_if(steps_.begin(), steps_.end(), [](const Step& step) { return step.parametric; }) - steps_.begin());
    if (!diagonal) return;
    // Few distinct values (a QUBO's energies, say) keep one index per amplitude.
    std::unordered_map<std::uint64_t, std::uint16_t> positions;
    index_.resize(size);
    InterruptPoints points;
    for (std::size_t j = 0; j < size; ++j) {
        if (j % 4096 == 0) points.add(4096 * 16);  // a hash lookup is worth a few simple operations
        std::uint64_t bits;
        std::memcpy(&bits, &(*diagonal)[j], sizeof bits);
        const auto [entry, added] = positions.try_emplace(bits, static_cast<std::uint16_t>(distinct_.size()));
        if (added) {
            if (distinct_.size() == max_distinct_values) {
                distinct_.clear();
                index_.clear();
                index_.shrink_to_fit();
                values_ = std::move(*diagonal);
                return;
            }
            distinct_.push_back((*diagonal)[j]);
        }
        index_[j] = entry->second;
    }
}

std::optional<std::vector<double>> ParametricCircuit::diagonal() const {
    if (!has_diagonal_) return std::nullopt;
    if (index_.empty()) return values_;
    std::vector<double> values(index_.size());
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = distinct_[index_[j]];
    return values;
}

DiagonalValues ParametricCircuit::diagonal_values() const {
    DiagonalValues diagonal;
    if (index_.empty()) {
        diagonal.values = values_.data();
    } else {
        diagonal.distinct = distinct_.data();
        diagonal.n_distinct = distinct_.size();
        diagonal.index = index_.data();
    }
    return diagonal;
}

void ParametricCircuit::bind_gates(const double* theta, std::size_t first_step, std::size_t end_step,
                                   std::vector<CompiledGate>& gates, std::vector<double>& params) const {
    gates.clear();
    for (std::size_t s = first_step; s < end_step; ++s) {
        CompiledGate gate = steps_[s].gate;
        if (steps_[s].parametric) {
            const ParametricInstruction& instruction = instructions_[s];
            params.clear();
            for (const GateParameter& param : instruction.params) params.push_back(param.bound(theta));
            if (gate.kind == GateKind::diagonal)
                gate.angle = params[0];
            else
                single_qubit_matrix(instruction.gate_name, params, gate.matrix);
        }
        gates.push_back(gate);
    }
}

void ParametricCircuit::statevector(std::span<const double> theta, ResultStorage<double> storage) const {
    if (theta.size() != n_parameters_)
        throw ValueError("theta has " + std::to_string(theta.size()) + " values, but the circuit has " +
                         std::to_string(n_parameters_) + " parameters");
    const std::size_t n_parts = std::size_t{2} << n_qubits_;
    require_memory(n_parts, storage.bytes_each(), 0, "the statevector");
    std::vector<CompiledGate> gates;
    std::vector<double> params;
    bind_gates(theta.data(), 0, steps_.size(), gates, params);
    double* parts = storage(n_parts);
    const DiagonalValues diagonal = diagonal_values();
    apply_gates(gates, parts, static_cast<unsigned>(n_qubits_), true, &diagonal);
}

void ParametricCircuit::expectations(std::span<const double> thetas, std::size_t rows, std::size_t columns,
                                     std::span<const double> observable, ResultStorage<double> storage) const {
    const std::size_t size = std::size_t{1} << n_qubits_;
    if (columns != n_parameters_)
        throw ValueError("thetas has " + std::to_string(columns) + " columns, but the circuit has " +
                         std::to_string(n_parameters_) + " parameters");
    std::size_t values_given = 0;
    if (__builtin_mul_overflow(rows, columns, &values_given) || values_given != thetas.size())
        throw InternalFault("thetas holds " + std::to_string(thetas.size()) + " values, not " +
                            std::to_string(rows) + " rows of " + std::to_string(columns));
    if (observable.size() != size)
        throw ValueError("observable has " + std::to_string(observable.size()) + " values, but a state of " +
                         std::to_string(n_qubits_) + " qubits has " + std::to_string(size) + " amplitudes");
    require_memory(rows, storage.bytes_each(), 0, "the expectations");
    double* values = storage(rows);
    if (rows == 0) return;
    // Every row runs the gates before the first parametric one, then the rest,
    // in two calls of the engine, whatever the batch: the engine lays its blocks
    // out by the gates of a call, which can change which NaN a sum of two keeps,
    // so a row's calls are the same alone and in a batch. A batch runs the first
    // call once and copies its state.
    const bool split = constant_prefix_ > 0;
    const bool shared_prefix = split && rows > 1;
    // Small batches finish before the pool could even wake up.
    const std::size_t lanes =
        rows * size * std::max<std::size_t>(steps_.size(), 1) < (std::size_t{1} << 16)
            ? 1
            : std::min(rows, parallel::participant_count());
    // One state per lane, each lane on its own thread, and the prefix's.
    const std::size_t states = lanes + (shared_prefix ? 1 : 0);
    require_memory(states, 2 * sizeof(double) * size, 0,
                   std::to_string(states) + " states of " + std::to_string(n_qubits_) + " qubits");
    const DiagonalValues diagonal = diagonal_values();
    const unsigned n = static_cast<unsigned>(n_qubits_);
    std::vector<CompiledGate> prefix_gates;
    std::vector<double> prefix_params;
    bind_gates(nullptr, 0, constant_prefix_, prefix_gates, prefix_params);
    StateBuffer prefix;
    if (shared_prefix) {
        prefix = new_state(size);
        apply_gates(prefix_gates, prefix.get(), n, true, &diagonal);
    }
    std::atomic<std::size_t> next_row{0};
    auto run_lane = [&](std::size_t) {
        StateBuffer state;  // made at the lane's first row: a late lane may find none left
        std::vector<CompiledGate> gates;
        std::vector<double> params;
        for (std::size_t row; (row = next_row.fetch_add(1, std::memory_order_relaxed)) < rows;) {
            if (!state) state = new_state(size);
            if (shared_prefix)
                std::memcpy(state.get(), prefix.get(), size * 2 * sizeof(double));
            else if (split)
                apply_gates(prefix_gates, state.get(), n, true, &diagonal);
            bind_gates(thetas.data() + row * columns, constant_prefix_, steps_.size(), gates, params);
            apply_gates(gates, state.get(), n, !split, &diagonal);
            values[row] = expectation_sum(state.get(), observable.data(), size);
            interrupt::poll();
        }
    };
    if (lanes == 1)
        run_lane(0);
    else
        parallel::parallel_for(lanes, run_lane);
}

}  // namespace vesko
