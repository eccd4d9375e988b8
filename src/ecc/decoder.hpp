// The exhaustive minimum-weight lookup decoder against X errors and the exact
// logical failure rate of a patch decoded with it.
#pragma once

#include <cstdint>
#include <vector>

namespace vesko {

constexpr std::uint64_t max_decoder_data_qubits = 26;
constexpr std::size_t max_decoder_stabilizers = 32;

// The decoder table, stored over the realizable syndromes only. Syndromes form
// a linear space of dimension `rank`; each has a slot, and the slots are in
// ascending syndrome order.
struct DecoderTable {
    std::uint64_t n_data = 0;
    std::vector<std::uint64_t> stabilizer_masks;  // bit q of mask k: qubit q in stabilizer k
    unsigned rank = 0;
    std::vector<std::uint32_t> syndrome_of_qubit;  // compressed syndrome (slot index) of a one-qubit error
    std::vector<std::uint32_t> corrections;         // per slot: the stored correction, bit j = qubit j
};

// Size checks, stabilizer masks and the minimum-weight table whose ties go to the
// first pattern of the bit-reversed enumeration (qubit 0 the most significant bit).
DecoderTable build_decoder_table(std::uint64_t n_data, const std::vector<std::vector<std::uint64_t>>& z_stabilizers);

// One row of the table as the module returns it.
struct LookupEntry {
    std::uint32_t syndrome;    // bit k: stabilizer k
    std::uint32_t correction;  // bit j: data qubit j
};

// Present syndromes in ascending value with their corrections.
std::vector<LookupEntry> lookup_table_entries(const DecoderTable& table);

// The same rows as bits, one byte each: row r of `syndrome_bits` (m bytes,
// stabilizer k at k) and of `correction_bits` (n_data bytes, qubit j at j) for
// the r-th present syndrome; both row-major, one row per slot of the table.
void lookup_table_bits(const DecoderTable& table, std::uint8_t* syndrome_bits, std::uint8_t* correction_bits);

// Sum, in ascending pattern order, of the probabilities of the patterns whose
// residual after decoding anticommutes with logical Z.
double logical_failure_probability(std::uint64_t n_data, const std::vector<std::vector<std::uint64_t>>& z_stabilizers,
                                   const std::vector<std::uint64_t>& logical_z, double physical_error_rate);

}  // namespace vesko
