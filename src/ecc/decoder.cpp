// The minimum-weight lookup decoder and the exact logical failure rate.
//
// The syndrome is linear in the error pattern, so the syndrome of a pattern is
// the XOR of two precomputed partial syndromes (one per half of the pattern's
// bits) and no loop over stabilizers runs per pattern. Syndromes are stored
// compressed onto the pivot bits of the syndrome space, which keeps the table at
// one slot per realizable syndrome, in ascending syndrome order.
#include "decoder.hpp"

#include <array>
#include <cmath>
#include <string>

#include "../runtime/errors.hpp"
#include "../runtime/interrupt.hpp"

namespace vesko {
namespace {

// Data qubit j of the counter l is bit (n - 1 - j): the reference enumerates
// patterns with qubit 0 as the most significant counter bit.
std::uint32_t reverse_bits(std::uint32_t value, unsigned n_bits) {
    if (n_bits == 0) return 0;
    value = ((value >> 1) & 0x55555555u) | ((value & 0x55555555u) << 1);
    value = ((value >> 2) & 0x33333333u) | ((value & 0x33333333u) << 2);
    value = ((value >> 4) & 0x0F0F0F0Fu) | ((value & 0x0F0F0F0Fu) << 4);
    value = ((value >> 8) & 0x00FF00FFu) | ((value & 0x00FF00FFu) << 8);
    value = (value >> 16) | (value << 16);
    return value >> (32 - n_bits);
}

// The next larger counter with the same number of set bits (Gosper's step).
std::uint64_t next_combination(std::uint64_t counter) {
    const std::uint64_t lowest = counter & (~counter + 1);
    const std::uint64_t ripple = counter + lowest;
    return (((ripple ^ counter) >> 2) >> __builtin_ctzll(counter)) | ripple;
}

unsigned bit_count(std::uint64_t value) { return static_cast<unsigned>(__builtin_popcountll(value)); }

// XOR of `columns[i]` over the set bits i of each index 0 .. 2^columns.size() - 1.
std::vector<std::uint32_t> partial_syndromes(const std::uint32_t* columns, unsigned n_columns) {
    std::vector<std::uint32_t> table(std::size_t{1} << n_columns);
    table[0] = 0;
    for (std::size_t index = 1; index < table.size(); ++index)
        table[index] = table[index & (index - 1)] ^ columns[__builtin_ctzll(index)];
    return table;
}

// The low half of an n-bit pattern gets the extra bit when n is odd.
unsigned low_half_bits(std::uint64_t n_data) { return static_cast<unsigned>((n_data + 1) / 2); }

}  // namespace

DecoderTable build_decoder_table(std::uint64_t n_data, const std::vector<std::vector<std::uint64_t>>& z_stabilizers) {
    if (n_data > max_decoder_data_qubits)
        throw SizeViolation("SizeViolation: lookup decoding requires n_data <= " +
                            std::to_string(max_decoder_data_qubits));
    if (z_stabilizers.size() > max_decoder_stabilizers)
        throw SizeViolation("SizeViolation: lookup decoding requires at most " +
                            std::to_string(max_decoder_stabilizers) + " Z-stabilizers");

    DecoderTable table;
    table.n_data = n_data;
    const unsigned n = static_cast<unsigned>(n_data);
    table.stabilizer_masks.reserve(z_stabilizers.size());
    for (const auto& support : z_stabilizers) {
        std::uint64_t mask = 0;
        for (std::uint64_t qubit : support) {
            if (qubit >= n_data)
                throw ValueError("stabilizer references data qubit " + std::to_string(qubit) + " but n_data is " +
                                 std::to_string(n_data));
            mask |= std::uint64_t{1} << qubit;
        }
        table.stabilizer_masks.push_back(mask);
    }

    // Column j: the syndrome of an error on qubit j alone (bit k = stabilizer k).
    std::vector<std::uint32_t> columns(n, 0);
    for (unsigned j = 0; j < n; ++j)
        for (std::size_t k = 0; k < table.stabilizer_masks.size(); ++k)
            columns[j] |= static_cast<std::uint32_t>((table.stabilizer_masks[k] >> j) & 1u) << k;

    // Echelon basis of the syndrome space keyed by each vector's highest bit. Every
    // nonzero syndrome has its highest bit on a pivot, so projecting onto the
    // pivot bits is one-to-one on realizable syndromes and keeps their order.
    std::array<std::uint32_t, 32> basis_by_top_bit{};
    for (std::uint32_t column : columns) {
        for (int bit = 31; bit >= 0 && column != 0; --bit) {
            if (!((column >> bit) & 1u)) continue;
            if (basis_by_top_bit[bit] == 0) {
                basis_by_top_bit[bit] = column;
                break;
            }
            column ^= basis_by_top_bit[bit];
        }
    }
    std::vector<unsigned> pivots;
    for (unsigned bit = 0; bit < 32; ++bit)
        if (basis_by_top_bit[bit] != 0) pivots.push_back(bit);
    table.rank = static_cast<unsigned>(pivots.size());  // at most n <= 26

    table.syndrome_of_qubit.resize(n);
    for (unsigned j = 0; j < n; ++j) {
        std::uint32_t compressed = 0;
        for (unsigned k = 0; k < table.rank; ++k) compressed |= ((columns[j] >> pivots[k]) & 1u) << k;
        table.syndrome_of_qubit[j] = compressed;
    }

    // Every slot is realizable, so the table fills; the first pattern to reach a
    // slot in the reference's order (ascending weight, then ascending counter)
    // is its minimum-weight correction with the reference's tie-break.
    constexpr std::uint32_t empty_slot = 0xFFFFFFFFu;  // no pattern of <= 26 qubits
    const std::size_t n_slots = std::size_t{1} << table.rank;
    table.corrections.assign(n_slots, empty_slot);

    // Partial syndromes over the counter's bits (counter bit i is qubit n - 1 - i).
    std::vector<std::uint32_t> counter_columns(n);
    for (unsigned i = 0; i < n; ++i) counter_columns[i] = table.syndrome_of_qubit[n - 1 - i];
    const unsigned low_bits = low_half_bits(n);
    const std::vector<std::uint32_t> low = partial_syndromes(counter_columns.data(), low_bits);
    const std::vector<std::uint32_t> high = partial_syndromes(counter_columns.data() + low_bits, n - low_bits);
    const std::uint64_t low_mask = (std::uint64_t{1} << low_bits) - 1;
    const std::uint64_t n_patterns = std::uint64_t{1} << n;

    // Counters of each weight in ascending order, taken in batches whose slots are
    // prefetched first: a large table is reached at random, and the batch keeps
    // many of those reads in flight while the visiting order stays the same.
    constexpr std::size_t batch_size = 64;
    std::array<std::uint32_t, batch_size> batch_counters;
    std::array<std::uint32_t, batch_size> batch_slots;
    std::size_t filled = 0;
    InterruptPoints points;
    for (unsigned weight = 0; weight <= n && filled < n_slots; ++weight) {
        std::uint64_t counter = (std::uint64_t{1} << weight) - 1;
        bool more = true;
        while (more && filled < n_slots) {
            std::size_t in_batch = 0;
            while (in_batch < batch_size && more) {
                const std::uint32_t slot = low[counter & low_mask] ^ high[counter >> low_bits];
                __builtin_prefetch(table.corrections.data() + slot);
                batch_counters[in_batch] = static_cast<std::uint32_t>(counter);
                batch_slots[in_batch++] = slot;
                if (counter == 0) {
                    more = false;
                } else {
                    counter = next_combination(counter);
                    more = counter < n_patterns;
                }
            }
            for (std::size_t k = 0; k < in_batch; ++k) {
                std::uint32_t& stored = table.corrections[batch_slots[k]];
                if (stored != empty_slot) continue;
                stored = reverse_bits(batch_counters[k], n);
                if (++filled == n_slots) break;
            }
            points.add(4 * in_batch);
        }
    }
    if (filled != n_slots) throw InternalFault("decoder table left a realizable syndrome without a correction");
    return table;
}

std::vector<LookupEntry> lookup_table_entries(const DecoderTable& table) {
    std::vector<LookupEntry> entries;
    entries.reserve(table.corrections.size());
    InterruptPoints points;
    for (std::uint32_t correction : table.corrections) {
        std::uint32_t syndrome = 0;
        for (std::size_t k = 0; k < table.stabilizer_masks.size(); ++k)
            syndrome |= static_cast<std::uint32_t>(__builtin_parityll(table.stabilizer_masks[k] & correction)) << k;
        entries.push_back({syndrome, correction});
        points.add(table.stabilizer_masks.size() + 1);
    }
    return entries;
}

void lookup_table_bits(const DecoderTable& table, std::uint8_t* syndrome_bits, std::uint8_t* correction_bits) {
    const std::size_t m = table.stabilizer_masks.size();
    const std::size_t n = table.n_data;
    InterruptPoints points;
    for (std::uint32_t correction : table.corrections) {
        for (std::size_t k = 0; k < m; ++k)
            *syndrome_bits++ = static_cast<std::uint8_t>(__builtin_parityll(table.stabilizer_masks[k] & correction));
        for (std::size_t j = 0; j < n; ++j) *correction_bits++ = static_cast<std::uint8_t>((correction >> j) & 1u);
        points.add(m + n + 1);
    }
}

double logical_failure_probability(std::uint64_t n_data, const std::vector<std::vector<std::uint64_t>>& z_stabilizers,
                                   const std::vector<std::uint64_t>& logical_z, double physical_error_rate) {
    DecoderTable table = build_decoder_table(n_data, z_stabilizers);
    const unsigned n = static_cast<unsigned>(n_data);

    std::uint64_t logical_mask = 0;
    for (std::uint64_t qubit : logical_z) {
        if (qubit >= n_data)
            throw ValueError("logical_z references data qubit " + std::to_string(qubit) + " but n_data is " +
                             std::to_string(n_data));
        logical_mask |= std::uint64_t{1} << qubit;
    }

    const double p = physical_error_rate;
    std::vector<double> weight_probability(n + 1);
    for (unsigned w = 0; w <= n; ++w)
        weight_probability[w] = std::pow(1.0 - p, static_cast<double>(n - w)) * std::pow(p, static_cast<double>(w));

    // Whether each slot's correction anticommutes with logical Z; the residual
    // flips the logical qubit when this differs from the pattern's own parity.
    std::vector<std::uint8_t> correction_flips(table.corrections.size());
    for (std::size_t slot = 0; slot < correction_flips.size(); ++slot)
        correction_flips[slot] = static_cast<std::uint8_t>(__builtin_parityll(table.corrections[slot] & logical_mask));
    std::vector<std::uint32_t>().swap(table.corrections);

    // Pattern N = (high << low_bits) | low; its syndrome, weight and logical
    // parity each split into a low-half and a high-half part.
    const unsigned low_bits = low_half_bits(n);
    const unsigned high_bits = n - low_bits;
    const std::vector<std::uint32_t> low_syndrome = partial_syndromes(table.syndrome_of_qubit.data(), low_bits);
    const std::vector<std::uint32_t> high_syndrome =
        partial_syndromes(table.syndrome_of_qubit.data() + low_bits, high_bits);
    // Low half: (weight << 1) | logical parity, the index into the block's addends.
    const std::uint64_t low_logical = logical_mask & ((std::uint64_t{1} << low_bits) - 1);
    std::vector<std::uint8_t> low_key(std::size_t{1} << low_bits);
    for (std::size_t low = 0; low < low_key.size(); ++low)
        low_key[low] = static_cast<std::uint8_t>((bit_count(low) << 1) | (bit_count(low & low_logical) & 1u));

    // Adding -0.0 leaves every double unchanged, so a pattern that does not fail
    // adds -0.0 instead of branching: the sum is the reference's, term for term.
    std::array<double, 2 * (max_decoder_data_qubits / 2 + 2)> addend{};
    const std::size_t n_low = std::size_t{1} << low_bits;
    const std::uint8_t* flips = correction_flips.data();
    const std::uint32_t* low_syn = low_syndrome.data();
    const std::uint8_t* keys = low_key.data();
    double total = 0.0;
    InterruptPoints points;
    for (std::uint64_t high = 0; high < (std::uint64_t{1} << high_bits); ++high) {
        points.add(n_low);
        const unsigned high_weight = bit_count(high);
        const unsigned high_parity = bit_count(high & (logical_mask >> low_bits)) & 1u;
        for (unsigned low_weight = 0; low_weight <= low_bits; ++low_weight) {
            for (unsigned parity = 0; parity < 2; ++parity) {
                const bool fails = (parity ^ high_parity) != 0;
                addend[(low_weight << 1) | parity] = fails ? weight_probability[low_weight + high_weight] : -0.0;
            }
        }
        const std::uint32_t syndrome_high = high_syndrome[high];
        for (std::size_t low = 0; low < n_low; ++low) {
            const unsigned key = keys[low] ^ flips[low_syn[low] ^ syndrome_high];
            total += addend[key];
        }
    }
    return total;
}

}  // namespace vesko
