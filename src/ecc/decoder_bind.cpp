// Python registration of the lookup decoder table and the logical failure rate.
#include "../binding/registry.hpp"
#include "../runtime/memory.hpp"
#include "decoder.hpp"
#include "decoder_doc.hpp"

namespace vesko {
namespace {

using StabilizerList = std::vector<std::vector<std::uint64_t>>;

// Builds the list of (syndrome_bits, error_bits) tuples straight from the
// compact table, without an intermediate array of bit vectors.
py::Ref bind_build_ecc_lookup_table(std::uint64_t n_data, StabilizerList z_stabilizers) {
    // Runs first because it checks the input: too many qubits or stabilizers, or a qubit index out
    // of range, throws here before any Python object exists.
    const DecoderTable table = build_decoder_table(n_data, z_stabilizers);
    // The build has capped this at 32 and n_data at 26, so the shifts by k and j below stay inside
    // a 32-bit word.
    const std::size_t n_stabilizers = table.stabilizer_masks.size();
    // Up to 2^26 rows, each a list slot, a 2-tuple and two lists of n_stabilizers and
    // n_data slots (the bits are the shared ints 0 and 1): refuse a result larger
    // than the process can hold before making millions of objects.
    using namespace py::object_bytes;
    // There is one row per table slot, 2^rank in all. With 4 independent stabilizers on 9 qubits
    // that is 16 rows, each counted as one slot in the outer list, a pair, two lists and 13 bit
    // slots. The check comes before the entries vector, which also grows with the row count.
    require_memory(table.corrections.size(), list_slot + pair + 2 * list + list_slot * (n_stabilizers + n_data), 0,
                   "the lookup table");
    // A slot index is only the compressed syndrome, so the full one is recomputed from each
    // correction. Two identical stabilizers on a single qubit give rank 1 and two slots, yet slot
    // 1 stands for syndrome 3, since both stabilizers fire.
    const std::vector<LookupEntry> entries = lookup_table_entries(table);
    // Lives until the function returns, so its scope takes in the three containers made for each
    // row.
    py::CollectorPause pause;
    // Created at its final length and filled by index, so the ascending syndrome order of the
    // entries becomes the order of the list.
    py::Ref result = py::Ref::steal(py::new_list(entries.size()));
    InterruptPoints points(py::result_objects_per_poll);
    for (std::size_t row = 0; row < entries.size(); ++row) {
        // Counts the row's work as two lists, one tuple and the bits: 3 + 4 + 9 = 16 for 4
        // stabilizers and 9 qubits.
        points.add(3 + n_stabilizers + n_data);
        py::Ref syndrome_bits = py::Ref::steal(py::new_list(n_stabilizers));
        // The lowest bit comes first, so syndrome 1 over four stabilizers reads [1, 0, 0, 0].
        for (std::size_t k = 0; k < n_stabilizers; ++k)
            py::list_set(syndrome_bits.get(), k, py::Converter<py::Byte>::to_py((entries[row].syndrome >> k) & 1u));
        py::Ref error_bits = py::Ref::steal(py::new_list(n_data));
        // Same bit order: correction 4 has only bit 2 set and puts its single 1 at index 2, which
        // is data qubit 2.
        for (std::size_t j = 0; j < n_data; ++j)
            py::list_set(error_bits.get(), j, py::Converter<py::Byte>::to_py((entries[row].correction >> j) & 1u));
        py::Ref pair = py::Ref::steal(py::new_tuple(2));
        // release gives up the local reference as the container takes the object over; passing
        // get() instead would leave two owners for one reference.
        py::tuple_set(pair.get(), 0, syndrome_bits.release());
        py::tuple_set(pair.get(), 1, error_bits.release());
        py::list_set(result.get(), row, pair.release());
    }
    return result;
}

// Builds its own decoder table on each call and shares nothing with the list built above. For one
// qubit, no stabilizers, logical_z [0] and p = 0.01 the flip goes uncorrected and the result is
// 0.01; with the stabilizer [0] the flip is corrected and the result is 0.
double bind_logical_failure_probability(std::uint64_t n_data, StabilizerList z_stabilizers,
                                        std::vector<std::uint64_t> logical_z, double physical_error_rate) {
    return logical_failure_probability(n_data, z_stabilizers, logical_z, physical_error_rate);
}

}  // namespace
}  // namespace vesko

VESKO_FUNCTION(build_ecc_lookup_table, &vesko::bind_build_ecc_lookup_table, docs::build_ecc_lookup_table)

VESKO_FUNCTION(logical_failure_probability, &vesko::bind_logical_failure_probability,
               "logical_failure_probability(n_data, z_stabilizers, logical_z, physical_error_rate)\n--\n\n"
               "Exact logical X-error rate of a surface-code patch under independent per-qubit\n"
               "bit-flip noise, decoded with the minimum-weight lookup decoder.\n\n"
               "Brute-forces all 2**n_data error patterns, weights each by its exact binomial\n"
               "probability (1 - p)**(n - w) * p**w, decodes its syndrome with the table of\n"
               "build_ecc_lookup_table and sums, one pattern at a time in ascending pattern order\n"
               "(qubit j is bit j), the probability of the patterns whose error XOR correction\n"
               "overlaps logical_z on an odd number of qubits. Ports the enumeration loop of\n"
               "vesko.ecc.certificate.certify_logical_qubit together with the decoder table that loop\n"
               "builds. physical_error_rate is not range-checked.\n\n"
               "Args:\n"
               "    n_data: number of data qubits, at most 26.\n"
               "    z_stabilizers: Z-stabilizer supports as lists of data-qubit indices (at most 32).\n"
               "    logical_z: support of the logical Z operator.\n"
               "    physical_error_rate: the per-qubit bit-flip probability p.\n\n"
               "Returns:\n"
               "    The logical failure probability as a float.\n\n"
               "Raises:\n"
               "    SizeViolation: if n_data > 26 or there are more than 32 stabilizers.\n"
               "    ValueError: if a stabilizer or logical_z names a qubit >= n_data.\n"
               "\n"
               "Example:\n"
               "    >>> import vesko_core\n"
               "    >>> patch = vesko_core.ecc.build_surface_code(3)\n"
               "    >>> vesko_core.logical_failure_probability(9, patch.z_stabilizers, patch.logical_z, 0.01)\n"
               "    0.001730989234385637\n")
