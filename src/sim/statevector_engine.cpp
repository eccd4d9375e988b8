// The blocked statevector engine. A schedule cuts the gate list into segments
// whose gates all pair amplitudes within one block: a block is 2^inner
// contiguous amplitudes (a chunk) for every combination of a few high qubits,
// so a gate on a low qubit pairs amplitudes inside a chunk and a gate on one of
// the segment's high qubits pairs two chunks. Each segment then runs block by
// block, every gate of the segment over the block while it stays in the cache,
// so a segment costs one pass over memory instead of one per gate.
//
// Amplitudes are updated with the contract's exact formulas, one complex number
// per two lanes of a SIMD register, so each part of each amplitude is rounded
// exactly as the scalar formulas round it; no fused multiply-add.
#include "statevector_engine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "../runtime/cache.hpp"
#include "../runtime/interrupt.hpp"
#include "../runtime/simd.hpp"

namespace vesko {
namespace {

using simd::f64x2;
using simd::f64x4;
using simd::f64x8;

// The four- and eight-lane helpers below are always inlined into functions
// compiled for AVX2 or AVX-512, so no call passes a wide vector across the ABI
// that GCC warns about.
#pragma GCC diagnostic ignored "-Wpsabi"

// A matrix entry prepared for multiply_lanes: (re, re, ...) and (-im, im, ...).
template <class Lanes>
struct EntryLanes {
    Lanes re;
    Lanes signed_im;
};

template <class Lanes>
[[gnu::always_inline]] inline EntryLanes<Lanes> entry_lanes(Complex entry) {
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
    if constexpr (sizeof(Lanes) == sizeof(f64x2))
        return __builtin_shufflevector(a, a, 1, 0);
    else if constexpr (sizeof(Lanes) == sizeof(f64x4))
        return __builtin_shufflevector(a, a, 1, 0, 3, 2);
    else
        return __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6);
}

// m * a as (m.re*a.re + (-m.im)*a.im, m.re*a.im + m.im*a.re): each part is the
// contract's x*u - y*v and x*v + y*u, since negating a factor negates the
// product exactly and adding a negation is subtracting.
template <class Lanes>
[[gnu::always_inline]] inline Lanes multiply_lanes(const EntryLanes<Lanes>& m, Lanes a) {
    return m.re * a + m.signed_im * swap_parts(a);
}

template <class Lanes>
[[gnu::always_inline]] inline Lanes load(const double* parts) {
    Lanes value;
    std::memcpy(&value, parts, sizeof value);
    return value;
}

template <class Lanes>
[[gnu::always_inline]] inline void store(double* parts, Lanes value) {
    std::memcpy(parts, &value, sizeof value);
}

template <class Lanes>
struct MatrixLanes {
    EntryLanes<Lanes> m00, m01, m10, m11;
};

template <class Lanes>
[[gnu::always_inline]] inline MatrixLanes<Lanes> matrix_lanes(const GateMatrix& m) {
    return {entry_lanes<Lanes>(m.m00), entry_lanes<Lanes>(m.m01), entry_lanes<Lanes>(m.m10),
            entry_lanes<Lanes>(m.m11)};
}

// The pairs (low[k], high[k]) for k < count amplitudes; count is a multiple of
// the amplitudes a register holds.
template <class Lanes>
[[gnu::always_inline]] inline void pair_run(double* low, double* high, std::size_t count,
                                            const MatrixLanes<Lanes>& m) {
    constexpr std::size_t step = sizeof(Lanes) / sizeof(double);
    for (std::size_t k = 0; k < 2 * count; k += step) {
        const Lanes a0 = load<Lanes>(low + k);
        const Lanes a1 = load<Lanes>(high + k);
        store(low + k, multiply_lanes(m.m01, a1) + multiply_lanes(m.m00, a0));
        store(high + k, multiply_lanes(m.m11, a1) + multiply_lanes(m.m10, a0));
    }
}

// Which member of each pair is the low one. A single-qubit gate between two cx
// gates on its qubit (cx c,t; U on t; cx c,t) acts as U where bit c is clear and
// as U with the roles of each pair's members exchanged where bit c is set: the
// amplitude the first cx moves is the one the last moves back.
struct Roles {
    int control = -1;        // a bit inside the chunk whose set value exchanges the roles, or -1
    bool exchanged = false;  // with no such bit: whether every pair's roles are exchanged
};

// U with its rows and columns exchanged: applied to a pair, the same products as
// U with the pair's roles exchanged, each sum taken the other way round (which
// changes no bit of a sum, only which NaN of two it keeps).
GateMatrix exchanged_roles(const GateMatrix& m) { return {m.m11, m.m10, m.m01, m.m00}; }

template <class Lanes>
struct RoleLanes {
    MatrixLanes<Lanes> plain;
    MatrixLanes<Lanes> mixed;  // lanes whose amplitude has the control bit set take exchanged_roles
};

template <class Lanes>
[[gnu::always_inline]] inline RoleLanes<Lanes> role_lanes(const GateMatrix& matrix, Roles roles) {
    constexpr std::size_t amplitudes = sizeof(Lanes) / sizeof(double) / 2;
    RoleLanes<Lanes> lanes{matrix_lanes<Lanes>(matrix), {}};
    if (roles.control < 0 || (std::size_t{1} << roles.control) >= amplitudes) return lanes;
    const MatrixLanes<Lanes> other = matrix_lanes<Lanes>(exchanged_roles(matrix));
    lanes.mixed = lanes.plain;
    for (std::size_t a = 0; a < amplitudes; ++a) {
        if (!((a >> roles.control) & 1)) continue;
        for (std::size_t lane = 2 * a; lane < 2 * a + 2; ++lane) {
            lanes.mixed.m00.re[lane] = other.m00.re[lane], lanes.mixed.m00.signed_im[lane] = other.m00.signed_im[lane];
            lanes.mixed.m01.re[lane] = other.m01.re[lane], lanes.mixed.m01.signed_im[lane] = other.m01.signed_im[lane];
            lanes.mixed.m10.re[lane] = other.m10.re[lane], lanes.mixed.m10.signed_im[lane] = other.m10.signed_im[lane];
            lanes.mixed.m11.re[lane] = other.m11.re[lane], lanes.mixed.m11.signed_im[lane] = other.m11.signed_im[lane];
        }
    }
    return lanes;
}

// The pairs (low[k], high[k]), k < count, with their roles: low[0]'s index is a
// multiple of 2^(control + 1), and count one of 2^(control + 1) too.
template <class Lanes>
[[gnu::always_inline]] inline void pair_runs(double* low, double* high, std::size_t count,
                                             const RoleLanes<Lanes>& m, Roles roles) {
    constexpr std::size_t amplitudes = sizeof(Lanes) / sizeof(double) / 2;
    if (roles.control < 0) {
        if (roles.exchanged) return pair_run(high, low, count, m.plain);
        return pair_run(low, high, count, m.plain);
    }
    const std::size_t run = std::size_t{1} << roles.control;
    if (run < amplitudes) return pair_run(low, high, count, m.mixed);
    for (std::size_t k = 0; k < count; k += 2 * run) {
        pair_run(low + 2 * k, high + 2 * k, run, m.plain);
        pair_run(high + 2 * (k + run), low + 2 * (k + run), run, m.plain);
    }
}

// A single-qubit gate on qubit q of a chunk of `count` contiguous amplitudes
// (2^q < count), with registers of `Lanes`; a control bit of `roles` lies inside
// the chunk.
template <class Lanes>
[[gnu::always_inline]] inline void within_with(double* chunk, std::size_t count, unsigned qubit,
                                               const GateMatrix& matrix, Roles roles) {
    constexpr std::size_t amplitudes = sizeof(Lanes) / sizeof(double) / 2;
    const std::size_t half = std::size_t{1} << qubit;
    if constexpr (amplitudes > 2) {
        // The eight-lane registers take pairs two apart or more; nearer pairs
        // go four lanes at a time.
        if (half < amplitudes) return within_with<f64x4>(chunk, count, qubit, matrix, roles);
    } else if constexpr (amplitudes == 2) {
        // Pairs of neighbours go an amplitude a register: a register of both would
        // need a lane-crossing shuffle per pair, which costs more than it saves.
        if (half == 1) return within_with<f64x2>(chunk, count, qubit, matrix, roles);
    }
    const RoleLanes<Lanes> m = role_lanes<Lanes>(matrix, roles);
    if (roles.control < 0 && !roles.exchanged) {
        for (std::size_t base = 0; base < count; base += 2 * half)
            pair_run(chunk + 2 * base, chunk + 2 * (base + half), half, m.plain);
        return;
    }
    const bool control_above = roles.control > static_cast<int>(qubit);
    for (std::size_t base = 0; base < count; base += 2 * half) {
        // A control bit above the qubit is the same for the whole run of pairs.
        const Roles run_roles = control_above ? Roles{-1, ((base >> roles.control) & 1) != 0} : roles;
        pair_runs(chunk + 2 * base, chunk + 2 * (base + half), half, m, run_roles);
    }
}

template <class Lanes>
[[gnu::always_inline]] inline void across_with(double* low, double* high, std::size_t count,
                                               const GateMatrix& matrix, Roles roles) {
    constexpr std::size_t amplitudes = sizeof(Lanes) / sizeof(double) / 2;
    if constexpr (amplitudes > 1) {
        if (count < amplitudes) return across_with<f64x2>(low, high, count, matrix, roles);
    }
    pair_runs(low, high, count, role_lanes<Lanes>(matrix, roles), roles);
}

using Within = void (*)(double* chunk, std::size_t count, unsigned qubit, const GateMatrix& matrix, Roles roles);
using Across = void (*)(double* low, double* high, std::size_t count, const GateMatrix& matrix, Roles roles);

void within_baseline(double* chunk, std::size_t count, unsigned qubit, const GateMatrix& matrix, Roles roles) {
    within_with<f64x2>(chunk, count, qubit, matrix, roles);
}
void across_baseline(double* low, double* high, std::size_t count, const GateMatrix& matrix, Roles roles) {
    across_with<f64x2>(low, high, count, matrix, roles);
}
#if VESKO_X86_64
VESKO_TARGET("avx2") void within_avx2(double* chunk, std::size_t count, unsigned qubit, const GateMatrix& matrix,
                                      Roles roles) {
    within_with<f64x4>(chunk, count, qubit, matrix, roles);
}
VESKO_TARGET("avx2") void across_avx2(double* low, double* high, std::size_t count, const GateMatrix& matrix,
                                      Roles roles) {
    across_with<f64x4>(low, high, count, matrix, roles);
}
VESKO_TARGET("avx512f") void within_avx512(double* chunk, std::size_t count, unsigned qubit,
                                           const GateMatrix& matrix, Roles roles) {
    within_with<f64x8>(chunk, count, qubit, matrix, roles);
}
VESKO_TARGET("avx512f") void across_avx512(double* low, double* high, std::size_t count,
                                           const GateMatrix& matrix, Roles roles) {
    across_with<f64x8>(low, high, count, matrix, roles);
}
#else
constexpr Within within_avx2 = within_baseline, within_avx512 = within_baseline;
constexpr Across across_avx2 = across_baseline, across_avx512 = across_baseline;
#endif

// The pair kernels a run uses: those of the processor's tier.
struct PairKernels {
    Within within;
    Across across;
};

PairKernels dispatched_kernels() {
    static const PairKernels kernels{simd::dispatch(within_baseline, within_avx2, within_avx512),
                                     simd::dispatch(across_baseline, across_avx2, across_avx512)};
    return kernels;
}

#if defined(VESKO_TEST_LANE_WIDTHS)
// Test builds: the four- and eight-lane code compiled for the build's own
// target, so that its logic runs (and is checked) on any processor.
void within_four(double* chunk, std::size_t count, unsigned qubit, const GateMatrix& matrix, Roles roles) {
    within_with<f64x4>(chunk, count, qubit, matrix, roles);
}
void across_four(double* low, double* high, std::size_t count, const GateMatrix& matrix, Roles roles) {
    across_with<f64x4>(low, high, count, matrix, roles);
}
void within_eight(double* chunk, std::size_t count, unsigned qubit, const GateMatrix& matrix, Roles roles) {
    within_with<f64x8>(chunk, count, qubit, matrix, roles);
}
void across_eight(double* low, double* high, std::size_t count, const GateMatrix& matrix, Roles roles) {
    across_with<f64x8>(low, high, count, matrix, roles);
}
#endif

// Exchanges and sign flips are data movement, an amplitude (two lanes) at a
// time: a negation flips the sign bit of each part, +0.0 becoming -0.0.
[[gnu::always_inline]] inline void exchange_run(double* a, double* b, std::size_t count) {
    for (std::size_t k = 0; k < 2 * count; k += 2) {
        const f64x2 first = load<f64x2>(a + k);
        store(a + k, load<f64x2>(b + k));
        store(b + k, first);
    }
}

[[gnu::always_inline]] inline void negate_run(double* parts, std::size_t count) {
    for (std::size_t k = 0; k < 2 * count; k += 2) store(parts + k, -load<f64x2>(parts + k));
}

// One bit of an index that a two-qubit gate tests, and the value it wants.
struct BitTest {
    unsigned bit;
    bool set;
};

// Calls visit(j, length) for the runs of consecutive indices j in the chunk
// [first, first + count) whose bits pass every test (each bit below the chunk's
// length; at most two, the lower first).
template <class Visit>
[[gnu::always_inline]] inline void for_each_run(std::size_t first, std::size_t count, const BitTest* tests,
                                                std::size_t n_tests, Visit&& visit) {
    if (n_tests == 0) return visit(first, count);
    const std::size_t low = std::size_t{1} << tests[0].bit;
    const std::size_t low_offset = tests[0].set ? low : 0;
    if (n_tests == 1) {
        for (std::size_t base = 0; base < count; base += 2 * low) visit(first + base + low_offset, low);
        return;
    }
    const std::size_t high = std::size_t{1} << tests[1].bit;
    const std::size_t high_offset = tests[1].set ? high : 0;
    for (std::size_t outer = high_offset; outer < count; outer += 2 * high)
        for (std::size_t base = outer; base < outer + high; base += 2 * low) visit(first + base + low_offset, low);
}

// Where the gates of one segment run: chunks of 2^inner amplitudes, one for each
// combination of the `high` qubits, make a block; the remaining bits number the
// blocks.
struct Layout {
    unsigned inner = 0;
    std::vector<std::size_t> chunk_offsets;  // by chunk: its first index within the block
    std::size_t outer_mask = 0;              // the bits that number blocks
    std::size_t n_blocks = 1;

    Layout(unsigned n_qubits, unsigned inner_bits, std::uint64_t high) : inner(inner_bits) {
        std::vector<unsigned> high_bits;
        for (unsigned bit = inner; bit < n_qubits; ++bit) {
            if ((high >> bit) & 1) {
                high_bits.push_back(bit);
            } else {
                outer_mask |= std::size_t{1} << bit;
                n_blocks *= 2;
            }
        }
        chunk_offsets.assign(std::size_t{1} << high_bits.size(), 0);
        for (std::size_t chunk = 0; chunk < chunk_offsets.size(); ++chunk)
            for (std::size_t k = 0; k < high_bits.size(); ++k)
                if ((chunk >> k) & 1) chunk_offsets[chunk] |= std::size_t{1} << high_bits[k];
    }

    std::size_t chunk_length() const { return std::size_t{1} << inner; }
    std::size_t block_length() const { return chunk_length() * chunk_offsets.size(); }
    // The first index of the block after the one at `base`: blocks go in
    // increasing order of their bits, the next combination of the outer bits.
    std::size_t next_base(std::size_t base) const { return ((base | ~outer_mask) + 1) & outer_mask; }
};

// Runs the gates of one segment over one block.
class BlockRunner {
public:
    BlockRunner(const PairKernels& kernels, double* parts, const Layout& layout, const DiagonalValues* diagonal)
        : kernels_(kernels), parts_(parts), layout_(layout), diagonal_(diagonal) {}

    void run(const CompiledGate& gate, std::size_t base) {
        switch (gate.kind) {
            case GateKind::single:
            case GateKind::conjugated:
                return single(gate, base);
            case GateKind::cx:
                if (gate.q0 == gate.q1) return;
                return exchanges(base, {gate.q0, true}, {gate.q1, false}, std::size_t{1} << gate.q1);
            case GateKind::swap:
                if (gate.q0 == gate.q1) return;
                return exchanges(base, {gate.q0, true}, {gate.q1, false},
                                 (std::size_t{1} << gate.q1) - (std::size_t{1} << gate.q0));
            case GateKind::cz:
                return negations(gate, base);
            case GateKind::diagonal:
                return phases(gate, base);
        }
    }

    // The phases of the segment's diagonal gate (a segment holds one at most)
    // for each distinct value, made once for all blocks.
    void prepare(std::span<const CompiledGate> segment_gates) {
        if (!diagonal_ || !diagonal_->index) return;
        for (const CompiledGate& gate : segment_gates) {
            if (gate.kind != GateKind::diagonal) continue;
            distinct_phases_.resize(diagonal_->n_distinct);
            for (std::size_t k = 0; k < diagonal_->n_distinct; ++k)
                distinct_phases_[k] = phase(gate.angle, diagonal_->distinct[k]);
        }
    }

private:
    static Complex phase(double angle, double value) {
        const double turn = angle * value;
        return {std::cos(turn), -std::sin(turn)};
    }

    double* amplitude(std::size_t index) const { return parts_ + 2 * index; }

    // A single-qubit gate, or a conjugated one (its control q0 exchanging the
    // roles of the pairs of its target q1).
    void single(const CompiledGate& gate, std::size_t base) {
        const bool conjugated = gate.kind == GateKind::conjugated;
        const unsigned target = conjugated ? gate.q1 : gate.q0;
        const std::size_t length = layout_.chunk_length();
        for (std::size_t offset : layout_.chunk_offsets) {
            const std::size_t first = base + offset;
            Roles roles;
            if (conjugated && gate.q0 < layout_.inner)
                roles.control = static_cast<int>(gate.q0);
            else if (conjugated)
                roles.exchanged = ((first >> gate.q0) & 1) != 0;
            if (target < layout_.inner) {
                kernels_.within(amplitude(first), length, target, gate.matrix, roles);
            } else {
                const std::size_t bit = std::size_t{1} << target;
                if (!(offset & bit))
                    kernels_.across(amplitude(first), amplitude(first + bit), length, gate.matrix, roles);
            }
        }
    }

    // The tests of `tests` on bits inside a chunk, lowest first; false when a
    // test on a bit above the chunk fails for the chunk at `first`.
    std::size_t inner_tests(std::size_t first, std::initializer_list<BitTest> tests, BitTest* inner) const {
        std::size_t n = 0;
        for (const BitTest& test : tests) {
            if (test.bit < layout_.inner) {
                inner[n++] = test;
            } else if (((first >> test.bit) & 1) != test.set) {
                return SIZE_MAX;
            }
        }
        if (n == 2 && inner[0].bit > inner[1].bit) std::swap(inner[0], inner[1]);
        return n;
    }

    // Exchanges amplitude j with j + distance for every j whose bits pass both tests.
    void exchanges(std::size_t base, BitTest first_test, BitTest second_test, std::size_t distance) {
        const std::size_t length = layout_.chunk_length();
        for (std::size_t offset : layout_.chunk_offsets) {
            const std::size_t first = base + offset;
            BitTest inner[2];
            const std::size_t n = inner_tests(first, {first_test, second_test}, inner);
            if (n == SIZE_MAX) continue;
            for_each_run(first, length, inner, n, [&](std::size_t j, std::size_t count) {
                exchange_run(amplitude(j), amplitude(j + distance), count);
            });
        }
    }

    void negations(const CompiledGate& gate, std::size_t base) {
        const std::size_t length = layout_.chunk_length();
        for (std::size_t offset : layout_.chunk_offsets) {
            const std::size_t first = base + offset;
            BitTest inner[2];
            const std::size_t n = gate.q0 == gate.q1 ? inner_tests(first, {{gate.q0, true}}, inner)
                                                     : inner_tests(first, {{gate.q0, true}, {gate.q1, true}}, inner);
            if (n == SIZE_MAX) continue;
            for_each_run(first, length, inner, n,
                         [&](std::size_t j, std::size_t count) { negate_run(amplitude(j), count); });
        }
    }

    // a_j * p_j, the amplitude first in the complex product.
    void phases(const CompiledGate& gate, std::size_t base) {
        const std::size_t length = layout_.chunk_length();
        for (std::size_t offset : layout_.chunk_offsets) {
            const std::size_t first = base + offset;
            double* a = amplitude(first);
            if (diagonal_->index) {
                const std::uint16_t* index = diagonal_->index + first;
                for (std::size_t k = 0; k < length; ++k) {
                    const Complex product = multiply({a[2 * k], a[2 * k + 1]}, distinct_phases_[index[k]]);
                    a[2 * k] = product.re;
                    a[2 * k + 1] = product.im;
                }
            } else {
                const double* values = diagonal_->values + first;
                for (std::size_t k = 0; k < length; ++k) {
                    const Complex product = multiply({a[2 * k], a[2 * k + 1]}, phase(gate.angle, values[k]));
                    a[2 * k] = product.re;
                    a[2 * k + 1] = product.im;
                }
            }
        }
    }

    const PairKernels& kernels_;
    double* parts_;
    const Layout& layout_;
    const DiagonalValues* diagonal_;
    std::vector<Complex> distinct_phases_;
};

// The qubits whose pairs a gate forms: they must lie inside a block.
std::uint64_t paired_qubits(const CompiledGate& gate) {
    switch (gate.kind) {
        case GateKind::single:
            return std::uint64_t{1} << gate.q0;
        case GateKind::cx:
            return gate.q0 == gate.q1 ? 0 : std::uint64_t{1} << gate.q1;
        case GateKind::conjugated:
            return std::uint64_t{1} << gate.q1;
        case GateKind::swap:
            return gate.q0 == gate.q1 ? 0 : (std::uint64_t{1} << gate.q0) | (std::uint64_t{1} << gate.q1);
        case GateKind::cz:
        case GateKind::diagonal:
            return 0;
    }
    return 0;
}

// A block takes its high qubits from at most this many chunks' worth: more
// chunks, each shorter, would sit at power-of-two distances in memory and
// contend for the same cache sets.
constexpr unsigned max_high_qubits = 3;

// The widest chunks that make a block of at most 2^block_qubits amplitudes
// holding every qubit of `paired`: the largest inner bit count m with m plus
// the number of paired qubits at or above m at most block_qubits, or -1.
int fit_inner(std::uint64_t paired, unsigned block_qubits) {
    const int least = std::max(0, static_cast<int>(block_qubits) - static_cast<int>(max_high_qubits));
    for (int inner = static_cast<int>(block_qubits); inner >= least; --inner)
        if (inner + std::popcount(paired >> inner) <= static_cast<int>(block_qubits)) return inner;
    return -1;
}

struct Segment {
    std::size_t first_gate;
    std::size_t end_gate;
    unsigned inner;
    std::uint64_t high;
};

// Consecutive gates, as many as share a block, make a segment; a segment holds
// one diagonal gate at most, whose phases it prepares once.
std::vector<Segment> schedule(std::span<const CompiledGate> gates, unsigned n_qubits, unsigned block_qubits) {
    std::vector<Segment> segments;
    const bool whole_state = n_qubits <= block_qubits;
    auto close = [&](std::size_t first, std::size_t end, std::uint64_t paired) {
        if (whole_state) return segments.push_back({first, end, n_qubits, 0});
        const unsigned inner = static_cast<unsigned>(fit_inner(paired, block_qubits));
        segments.push_back({first, end, inner, paired & ~((std::uint64_t{1} << inner) - 1)});
    };
    std::size_t first = 0;
    std::uint64_t paired = 0;
    bool has_diagonal = false;
    for (std::size_t g = 0; g < gates.size(); ++g) {
        const bool diagonal = gates[g].kind == GateKind::diagonal;
        const std::uint64_t with_gate = paired | paired_qubits(gates[g]);
        if ((diagonal && has_diagonal) || (!whole_state && fit_inner(with_gate, block_qubits) < 0)) {
            close(first, g, paired);
            first = g;
            paired = paired_qubits(gates[g]);
            has_diagonal = diagonal;
        } else {
            paired = with_gate;
            has_diagonal = has_diagonal || diagonal;
        }
    }
    if (first < gates.size() || segments.empty()) close(first, gates.size(), paired);
    return segments;
}

// cx c,t; U on t; cx c,t (c and t different), as a ring of QAOA edges runs
// them, become one conjugated gate: one pass instead of three.
std::vector<CompiledGate> fold_conjugations(std::span<const CompiledGate> gates) {
    std::vector<CompiledGate> folded;
    folded.reserve(gates.size());
    for (std::size_t g = 0; g < gates.size(); ++g) {
        const CompiledGate& gate = gates[g];
        if (gate.kind == GateKind::cx && gate.q0 != gate.q1 && g + 2 < gates.size() &&
            gates[g + 1].kind == GateKind::single && gates[g + 1].q0 == gate.q1 && gates[g + 2].kind == GateKind::cx &&
            gates[g + 2].q0 == gate.q0 && gates[g + 2].q1 == gate.q1) {
            CompiledGate conjugated = gates[g + 1];
            conjugated.kind = GateKind::conjugated;
            conjugated.q0 = gate.q0;
            conjugated.q1 = gate.q1;
            folded.push_back(conjugated);
            g += 2;
        } else {
            folded.push_back(gate);
        }
    }
    return folded;
}

// An amplitude update is a whole memory round trip, so polls come four times
// as often as the usual budget.
constexpr std::uint64_t amplitudes_per_poll = interrupt::operations_per_poll / 4;

}  // namespace

unsigned default_block_qubits() {
#if defined(VESKO_TEST_BLOCK_QUBITS)
    // A test build's blocks: a few amplitudes, so that every gate of the suite's
    // small circuits crosses a block boundary.
    return VESKO_TEST_BLOCK_QUBITS;
#else
    // As large as the second-level cache (512 KiB where the platform does not
    // say): a dense gate's arithmetic, not the cache's bandwidth, sets the time
    // per amplitude, and larger blocks cut the passes over memory. Measured on a
    // 512 KiB cache, blocks of half of it ran a few percent slower.
    static const unsigned qubits = [] {
        const std::uint64_t bytes = level2_cache_bytes();
        const std::uint64_t amplitudes = (bytes ? bytes : std::uint64_t{512} << 10) / 16;
        return std::clamp(static_cast<unsigned>(std::bit_width(amplitudes) - 1), 10u, 20u);
    }();
    return qubits;
#endif
}

namespace {

void run_blocked(const PairKernels& kernels, std::span<const CompiledGate> gates, double* parts, unsigned n_qubits,
                 bool from_basis_zero, const DiagonalValues* diagonal, unsigned block_qubits) {
    block_qubits = std::max(block_qubits, 2u);  // a block holds the two qubits of any gate
    const std::vector<CompiledGate> folded = fold_conjugations(gates);
    gates = folded;
    InterruptPoints points(amplitudes_per_poll);
    bool zero_first = from_basis_zero;
    for (const Segment& segment : schedule(gates, n_qubits, block_qubits)) {
        const Layout layout(n_qubits, segment.inner, segment.high);
        BlockRunner runner(kernels, parts, layout, diagonal);
        const auto segment_gates = gates.subspan(segment.first_gate, segment.end_gate - segment.first_gate);
        runner.prepare(segment_gates);
        std::size_t base = 0;
        for (std::size_t block = 0; block < layout.n_blocks; ++block, base = layout.next_base(base)) {
            if (zero_first) {
                // The first visit of each block sets it to basis state 0.
                for (std::size_t offset : layout.chunk_offsets)
                    std::memset(parts + 2 * (base + offset), 0, 2 * layout.chunk_length() * sizeof(double));
                if (base == 0) parts[0] = 1.0;
                points.add(layout.block_length());
            }
            for (const CompiledGate& gate : segment_gates) {
                runner.run(gate, base);
                points.add(layout.block_length());
            }
        }
        zero_first = false;
    }
}

}  // namespace

void apply_gates(std::span<const CompiledGate> gates, double* parts, unsigned n_qubits, bool from_basis_zero,
                 const DiagonalValues* diagonal, unsigned block_qubits) {
    run_blocked(dispatched_kernels(), gates, parts, n_qubits, from_basis_zero, diagonal, block_qubits);
}

#if defined(VESKO_TEST_LANE_WIDTHS)
void apply_gates_with_lanes(unsigned lanes, std::span<const CompiledGate> gates, double* parts, unsigned n_qubits,
                            bool from_basis_zero, const DiagonalValues* diagonal, unsigned block_qubits) {
    const PairKernels kernels = lanes == 8   ? PairKernels{within_eight, across_eight}
                                : lanes == 4 ? PairKernels{within_four, across_four}
                                             : PairKernels{within_baseline, across_baseline};
    run_blocked(kernels, gates, parts, n_qubits, from_basis_zero, diagonal, block_qubits);
}
#endif

}  // namespace vesko
