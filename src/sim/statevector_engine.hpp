// The statevector's engine: applies compiled gates to a dense state in place,
// a cache-sized block of the state at a time. Every gate still visits each of
// its pairs (or amplitudes) once, with the same formulas, so the result is bit
// for bit that of one pass per gate over the whole state; only the order of the
// visits across gates changes, and that order cannot change a bit because each
// gate's pairs lie within one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesko {

struct Complex {
    double re;
    double im;
};

// (x, y) * (u, v) = (x*u - y*v, x*v + y*u): the complex product of every gate.
inline Complex multiply(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

struct GateMatrix {
    Complex m00, m01, m10, m11;
};

enum class GateKind : std::uint8_t { single, cx, cz, swap, diagonal, conjugated };

// A gate ready to run.
//   single: matrix on qubit q0. Pair (j, j + 2^q0), bit q0 of j clear:
//           j <- (m01 * a1) + (m00 * a0), j + 2^q0 <- (m11 * a1) + (m10 * a0).
//   cx:     control q0, target q1: amplitudes j and j + 2^q1 exchanged where bit
//           q0 of j is set and bit q1 clear (nothing when q0 == q1).
//   cz:     both parts of amplitude j negated where bits q0 and q1 are set.
//   swap:   amplitudes j and j - 2^q0 + 2^q1 exchanged where bit q0 of j is set
//           and bit q1 clear (nothing when q0 == q1).
//   diagonal: amplitude j <- a_j * (cos(angle * d_j), -sin(angle * d_j)), with d
//           the run's DiagonalValues.
//   conjugated: cx q0,q1, then matrix on q1, then cx q0,q1, in one pass (the
//           engine folds such triples itself).
struct CompiledGate {
    GateKind kind = GateKind::single;
    unsigned q0 = 0;
    unsigned q1 = 0;
    GateMatrix matrix{};
    double angle = 0.0;
};

// The values d_j (one per amplitude) that diagonal gates read. Where they take
// few distinct values, `index` gives each amplitude's position in `distinct`,
// and a gate computes one cosine and sine per distinct value (the same doubles
// as one per amplitude); otherwise `values` holds d_j itself.
struct DiagonalValues {
    const double* values = nullptr;
    const double* distinct = nullptr;
    std::size_t n_distinct = 0;
    const std::uint16_t* index = nullptr;
};

// The block size, in qubits, for this processor: its second-level cache.
unsigned default_block_qubits();

// Applies `gates` in order to the state of `n_qubits` qubits in `parts` (2^n
// amplitudes, real and imaginary part of amplitude k at 2k and 2k + 1). With
// `from_basis_zero` the state is first set to basis state 0, whatever `parts`
// holds. Blocks hold 2^block_qubits amplitudes (a small block_qubits only
// serves tests). Polls the interrupt check between blocks.
void apply_gates(std::span<const CompiledGate> gates, double* parts, unsigned n_qubits, bool from_basis_zero,
                 const DiagonalValues* diagonal = nullptr, unsigned block_qubits = default_block_qubits());

#if defined(VESKO_TEST_LANE_WIDTHS)
// Test builds: apply_gates with the kernels of registers of `lanes` doubles (2, 4
// or 8) compiled for the build's own target, whatever the processor runs.
void apply_gates_with_lanes(unsigned lanes, std::span<const CompiledGate> gates, double* parts, unsigned n_qubits,
                            bool from_basis_zero, const DiagonalValues* diagonal, unsigned block_qubits);
#endif

}  // namespace vesko
