// Dense statevector simulator. Every gate is one in-place pass over the pairs or
// indices it touches; amplitudes are updated with the reference's exact formulas,
// two doubles (one complex number) per SIMD register, so each part of each
// amplitude is rounded exactly as the scalar formulas round it.
#include "statevector_backend.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/memory.hpp"
#include "../runtime/simd.hpp"

namespace vesko {
namespace {

struct Complex {
    double re;
    double im;
};

// (x, y) * (u, v) = (x*u - y*v, x*v + y*u), the reference's complex product.
Complex multiply(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

constexpr double inv_sqrt2 = 0.7071067811865476;

struct Matrix {
    Complex m00, m01, m10, m11;
};

enum class GateKind { single, cx, cz, swap };

struct CompiledGate {
    GateKind kind;
    unsigned q0;
    unsigned q1;
    Matrix matrix;
};

double param(const std::vector<double>& params, std::size_t position) {
    if (position >= params.size()) throw_index_fault(params.size(), position);
    return params[position];
}

bool single_qubit_matrix(std::string_view name, const std::vector<double>& params, Matrix& m) {
    constexpr double s = inv_sqrt2;
    if (name == "h") {
        m = {{s, 0.0}, {s, 0.0}, {s, 0.0}, {-s, 0.0}};
    } else if (name == "s") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}};
    } else if (name == "t") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {s, s}};
    } else if (name == "x") {
        m = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {0.0, 0.0}};
    } else if (name == "y") {
        m = {{0.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}, {0.0, 0.0}};
    } else if (name == "z") {
        m = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {-1.0, 0.0}};
    } else if (name == "rx" || name == "ry" || name == "rz") {
        const double theta = param(params, 0);
        const double c = std::cos(theta * 0.5);
        const double sn = std::sin(theta * 0.5);
        if (name == "rx")
            m = {{c, 0.0}, {0.0, -sn}, {0.0, -sn}, {c, 0.0}};
        else if (name == "ry")
            m = {{c, 0.0}, {-sn, 0.0}, {sn, 0.0}, {c, 0.0}};
        else
            m = {{c, -sn}, {0.0, 0.0}, {0.0, 0.0}, {c, sn}};
    } else if (name == "u") {
        const double theta = param(params, 0);
        const double phi = param(params, 1);
        const double lambda = param(params, 2);
        const double c = std::cos(theta * 0.5);
        const double sn = std::sin(theta * 0.5);
        const Complex m01 = multiply({sn, 0.0}, {std::cos(lambda), std::sin(lambda)});
        const double phi_plus_lambda = phi + lambda;
        m = {{c, 0.0},
             {-m01.re, -m01.im},
             multiply({std::cos(phi), std::sin(phi)}, {sn, 0.0}),
             multiply({std::cos(phi_plus_lambda), std::sin(phi_plus_lambda)}, {c, 0.0})};
    } else {
        return false;
    }
    return true;
}

unsigned checked_qubit(std::uint64_t index, std::uint64_t n_qubits) {
    if (index >= n_qubits)
        throw ValueError("qubit index " + std::to_string(index) + " is out of range for " +
                         std::to_string(n_qubits) + " qubits");
    return static_cast<unsigned>(index);
}

// Checks one instruction exactly as running it would, and prepares its matrix.
CompiledGate compile(const GateInstruction& instruction, std::uint64_t n_qubits) {
    const auto& qubits = instruction.qubit_indices;
    if (qubits.empty()) throw_index_fault(0, 0);
    CompiledGate gate{};
    if (qubits.size() == 1) {
        if (!single_qubit_matrix(instruction.gate_name, instruction.params, gate.matrix))
            throw ValueError("'" + instruction.gate_name + "' is not a single-qubit gate");
        gate.kind = GateKind::single;
        gate.q0 = gate.q1 = checked_qubit(qubits[0], n_qubits);
        return gate;
    }
    const std::string_view name = instruction.gate_name;
    if (name == "cx")
        gate.kind = GateKind::cx;
    else if (name == "cz")
        gate.kind = GateKind::cz;
    else if (name == "swap")
        gate.kind = GateKind::swap;
    else
        throw ValueError("'" + instruction.gate_name + "' is not a supported two-qubit gate");
    gate.q0 = checked_qubit(qubits[0], n_qubits);
    gate.q1 = checked_qubit(qubits[1], n_qubits);
    return gate;
}

// The four-lane helpers below are always inlined into AVX2 functions, so no call
// ever passes a 32-byte vector across the ABI that GCC warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

// Complex numbers in SIMD registers: lane 2k holds a real part, lane 2k+1 the
// imaginary part of the same amplitude. Two-lane registers hold one amplitude
// (SSE2 on every x86-64, NEON on aarch64), four-lane registers two neighbouring
// ones (AVX2).
typedef double complex_lanes __attribute__((vector_size(16)));
typedef double complex_lanes2 __attribute__((vector_size(32)));

// A matrix entry prepared for multiply_lanes: (re, re, ...) and (-im, im, ...).
template <class Lanes>
struct EntryLanes {
    Lanes re;
    Lanes signed_im;
};

template <class Lanes>
EntryLanes<Lanes> entry_lanes(Complex entry) {
    EntryLanes<Lanes> lanes;
    for (std::size_t k = 0; k < sizeof(Lanes) / sizeof(double); k += 2) {
        lanes.re[k] = lanes.re[k + 1] = entry.re;
        lanes.signed_im[k] = -entry.im;
        lanes.signed_im[k + 1] = entry.im;
    }
    return lanes;
}

// Real and imaginary part of every amplitude exchanged.
template <class Lanes>
[[gnu::always_inline]] inline Lanes swap_parts(Lanes a) {
    if constexpr (sizeof(Lanes) == sizeof(complex_lanes))
        return __builtin_shufflevector(a, a, 1, 0);
    else
        return __builtin_shufflevector(a, a, 1, 0, 3, 2);
}

// m * a as (m.re*a.re + (-m.im)*a.im, m.re*a.im + m.im*a.re): each part is the
// reference's x*u - y*v and x*v + y*u, since negating a factor negates the
// product exactly and adding a negation is subtracting.
template <class Lanes>
[[gnu::always_inline]] inline Lanes multiply_lanes(const EntryLanes<Lanes>& m, Lanes a) {
    return m.re * a + m.signed_im * swap_parts(a);
}

template <class Lanes = complex_lanes>
[[gnu::always_inline]] inline Lanes load(const double* parts) {
    Lanes value;
    std::memcpy(&value, parts, sizeof value);
    return value;
}

template <class Lanes>
[[gnu::always_inline]] inline void store(double* parts, Lanes value) {
    std::memcpy(parts, &value, sizeof value);
}

// The pairs (j, j + half) of every block of 2*half amplitudes whose j lies in
// the slice [first, end), `Lanes` holding as many neighbouring amplitudes as fit
// (half must be a multiple of that). `first` is a multiple of the slice length,
// so a slice holds whole blocks, or lies within one half of a block.
template <class Lanes>
[[gnu::always_inline]] inline void apply_single_with(double* parts, std::size_t first, std::size_t end,
                                                     std::size_t half, const Matrix& matrix) {
    constexpr std::size_t step = sizeof(Lanes) / sizeof(double);
    if (first & half) return;  // a slice of upper halves: visited from the lower ones
    const auto m00 = entry_lanes<Lanes>(matrix.m00), m01 = entry_lanes<Lanes>(matrix.m01);
    const auto m10 = entry_lanes<Lanes>(matrix.m10), m11 = entry_lanes<Lanes>(matrix.m11);
    const std::size_t run = std::min(half, end - first);
    for (std::size_t base = first; base < end; base += 2 * half) {
        double* low = parts + 2 * base;
        double* high = low + 2 * half;
        for (std::size_t k = 0; k < 2 * run; k += step) {
            const Lanes a0 = load<Lanes>(low + k);
            const Lanes a1 = load<Lanes>(high + k);
            store(low + k, multiply_lanes(m01, a1) + multiply_lanes(m00, a0));
            store(high + k, multiply_lanes(m11, a1) + multiply_lanes(m10, a0));
        }
    }
}

void apply_single_sse2(double* parts, std::size_t first, std::size_t end, std::size_t half, const Matrix& matrix) {
    apply_single_with<complex_lanes>(parts, first, end, half, matrix);
}

VESKO_TARGET("avx2") void apply_single_avx2(double* parts, std::size_t first, std::size_t end, std::size_t half,
                                             const Matrix& matrix) {
    apply_single_with<complex_lanes2>(parts, first, end, half, matrix);
}

// Qubit 0: each pair (j, j + 1) fills one four-lane register [a0 | a1]. With its
// halves exchanged, [a1 | a0], the new pair is [m00*a0 + m01*a1 | m11*a1 + m10*a0]
// from two products per register: the same products and sums as above.
// Inlined into its AVX2 caller, like the lane helpers it calls (clang refuses a
// direct call with 32-byte vectors from an AVX2 function to one without AVX).
[[gnu::always_inline]] inline void apply_single_qubit0_with(double* parts, std::size_t first, std::size_t end,
                                                            const Matrix& matrix) {
    // Lanes 0-1 act on a0 (m00, then m01 on the exchanged a1), lanes 2-3 on a1
    // (m11, then m10 on the exchanged a0).
    const Complex m00 = matrix.m00, m01 = matrix.m01, m10 = matrix.m10, m11 = matrix.m11;
    const EntryLanes<complex_lanes2> straight{complex_lanes2{m00.re, m00.re, m11.re, m11.re},
                                              complex_lanes2{-m00.im, m00.im, -m11.im, m11.im}};
    const EntryLanes<complex_lanes2> crossed{complex_lanes2{m01.re, m01.re, m10.re, m10.re},
                                             complex_lanes2{-m01.im, m01.im, -m10.im, m10.im}};
    for (std::size_t k = 2 * first; k < 2 * end; k += 4) {
        const complex_lanes2 pair = load<complex_lanes2>(parts + k);
        const complex_lanes2 exchanged = __builtin_shufflevector(pair, pair, 2, 3, 0, 1);
        store(parts + k, multiply_lanes(crossed, exchanged) + multiply_lanes(straight, pair));
    }
}

VESKO_TARGET("avx2") void apply_single_avx2_qubit0(double* parts, std::size_t first, std::size_t end,
                                                    const Matrix& matrix) {
    apply_single_qubit0_with(parts, first, end, matrix);
}

void apply_single(double* parts, std::size_t first, std::size_t end, unsigned qubit, const Matrix& matrix) {
    static const bool has_avx2 = simd::tier() != simd::Tier::baseline;
    const std::size_t half = std::size_t{1} << qubit;
    if (has_avx2 && half >= 2)
        apply_single_avx2(parts, first, end, half, matrix);
    else if (has_avx2 && end - first >= 2)
        apply_single_avx2_qubit0(parts, first, end, matrix);
    else
        apply_single_sse2(parts, first, end, half, matrix);
}

// Calls visit(j) for every index j in the slice [first, end) whose bits
// low_bit and high_bit (low_bit < high_bit) are both clear, in increasing
// order. `first` is a multiple of the slice length, a power of two, so a bit
// below the slice length is clear in `first`, and a bit at or above it is the
// same for the whole slice.
template <class Visit>
[[gnu::always_inline]] inline void for_each_with_two_bits_clear(std::size_t first, std::size_t end,
                                                                 unsigned low_bit, unsigned high_bit,
                                                                 Visit&& visit) {
    const std::size_t low = std::size_t{1} << low_bit;
    const std::size_t high = std::size_t{1} << high_bit;
    if (first & (low | high)) return;
    for (std::size_t outer = first; outer < end; outer += 2 * high) {
        const std::size_t outer_end = std::min(end, outer + high);
        for (std::size_t middle = outer; middle < outer_end; middle += 2 * low) {
            const std::size_t middle_end = std::min(outer_end, middle + low);
            for (std::size_t j = middle; j < middle_end; ++j) visit(j);
        }
    }
}

[[gnu::always_inline]] inline void exchange(double* parts, std::size_t a, std::size_t b) {
    const complex_lanes first = load(parts + 2 * a);
    store(parts + 2 * a, load(parts + 2 * b));
    store(parts + 2 * b, first);
}

// A sign flip of both parts (+0.0 becomes -0.0).
[[gnu::always_inline]] inline void negate(double* parts, std::size_t index) {
    store(parts + 2 * index, -load(parts + 2 * index));
}

void apply_two(double* parts, std::size_t first, std::size_t end, const CompiledGate& gate) {
    const std::size_t b0 = std::size_t{1} << gate.q0;
    const std::size_t b1 = std::size_t{1} << gate.q1;
    if (gate.q0 == gate.q1) {
        // cx and swap on one qubit change nothing; cz negates where the bit is set.
        if (gate.kind != GateKind::cz) return;
        for (std::size_t j = first; j < end; ++j)
            if (j & b0) negate(parts, j);
        return;
    }
    const unsigned low_bit = gate.q0 < gate.q1 ? gate.q0 : gate.q1;
    const unsigned high_bit = gate.q0 < gate.q1 ? gate.q1 : gate.q0;
    switch (gate.kind) {
        case GateKind::cx:
            for_each_with_two_bits_clear(first, end, low_bit, high_bit, [&](std::size_t j) { exchange(parts, j | b0, j | b0 | b1); });
            break;
        case GateKind::swap:
            for_each_with_two_bits_clear(first, end, low_bit, high_bit, [&](std::size_t j) { exchange(parts, j | b0, j | b1); });
            break;
        case GateKind::cz:
            for_each_with_two_bits_clear(first, end, low_bit, high_bit, [&](std::size_t j) { negate(parts, j | b0 | b1); });
            break;
        case GateKind::single:
            break;
    }
}

// The gate list checked in order, before any state exists.
std::vector<CompiledGate> compile_all(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits) {
    if (n_qubits > statevector_max_qubits)
        throw SizeViolation("SizeViolation: run_statevector requires n_qubits <= 24");
    std::vector<CompiledGate> gates;
    gates.reserve(instructions.size());
    for (const GateInstruction& instruction : instructions) gates.push_back(compile(instruction, n_qubits));
    return gates;
}

// A pass over the state goes a slice of amplitudes at a time, so that a pass over
// a large state can stop between slices when the call is interrupted. An
// amplitude update is a whole 32-byte memory round trip, so polls come four
// times as often as the usual budget.
constexpr std::size_t slice = std::size_t{1} << 16;
constexpr std::uint64_t amplitudes_per_poll = interrupt::operations_per_poll / 4;

void apply_gates(const std::vector<CompiledGate>& gates, double* parts, std::size_t size) {
    InterruptPoints points(amplitudes_per_poll);
    for (const CompiledGate& gate : gates) {
        for (std::size_t first = 0; first < size; first += slice) {
            const std::size_t end = std::min(size, first + slice);
            if (gate.kind == GateKind::single)
                apply_single(parts, first, end, gate.q0, gate.matrix);
            else
                apply_two(parts, first, end, gate);
            points.add(end - first);
        }
    }
}

}  // namespace

Statevector run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits) {
    const std::vector<CompiledGate> gates = compile_all(instructions, n_qubits);
    Statevector state;
    state.size = std::size_t{1} << n_qubits;
    // Each amplitude: 16 bytes here, then a list slot, a 2-tuple and two floats in
    // the result. calloc's zero pages are granted lazily, so check up front.
    require_memory(state.size, 16 + 8 + 56 + 2 * 24, 0, "the statevector");
    // calloc hands out zeroed pages without a separate pass over the state.
    state.parts.reset(static_cast<double*>(std::calloc(2 * state.size, sizeof(double))));
    if (!state.parts) throw std::bad_alloc();
    state.parts[0] = 1.0;
    apply_gates(gates, state.parts.get(), state.size);
    return state;
}

void run_statevector(const std::vector<GateInstruction>& instructions, std::uint64_t n_qubits,
                     ResultStorage<double> storage) {
    const std::vector<CompiledGate> gates = compile_all(instructions, n_qubits);
    const std::size_t size = std::size_t{1} << n_qubits;
    double* parts = storage(2 * size);
    // The storage comes uninitialised: zeroed a slice at a time, so that a call
    // on a large state can stop here too.
    InterruptPoints points(amplitudes_per_poll);
    for (std::size_t first = 0; first < size; first += slice) {
        const std::size_t count = std::min(size - first, slice);
        std::memset(parts + 2 * first, 0, 2 * count * sizeof(double));
        points.add(count);
    }
    parts[0] = 1.0;
    apply_gates(gates, parts, size);
}

}  // namespace vesko
