// The lookup decoder table as two bit matrices, written by the kernel into the
// arrays' storage.
#include "../ecc/decoder.hpp"
#include "../ecc/decoder_doc.hpp"
#include "../runtime/memory.hpp"
#include "registry.hpp"

namespace vesko {
namespace {

// The table is built in native form first, because its row count is needed to size both arrays.
std::tuple<py::Ref, py::Ref> bind_build_ecc_lookup_table(std::uint64_t n_data, std::vector<std::vector<std::uint64_t>> z_stabilizers) {
    const DecoderTable table = build_decoder_table(n_data, z_stabilizers);
    const std::size_t rows = table.corrections.size();
    const std::size_t m = table.stabilizer_masks.size();
    // Every bit takes one byte, and the two matrices are checked as one request before either is
    // allocated, since each could fit where the pair does not. For 16 rows, 4 stabilizers and 9
    // qubits that is 16 * (4 + 9) = 208 bytes.
    require_memory(rows, m + n_data, 0, "the lookup table");
    py::numpy::ResultArray<std::uint8_t> syndromes(py::numpy::Element::uint8, "the lookup table");
    py::numpy::ResultArray<std::uint8_t> corrections(py::numpy::Element::uint8, "the lookup table");
    // Storage is requested as a flat element count, here 64 for the syndromes and 144 for the
    // corrections in the same case.
    std::uint8_t* syndrome_bits = syndromes(rows * m);
    std::uint8_t* correction_bits = corrections(rows * n_data);
    // The kernel gets bare pointers without lengths, so the counts requested above must agree with
    // the table. One call fills both, which keeps row r of each matrix on the same table entry.
    lookup_table_bits(table, syndrome_bits, correction_bits);
    // The shapes must multiply to the counts requested above.
    return {syndromes.array(rows, m), corrections.array(rows, n_data)};
}

}  // namespace
}  // namespace vesko

// docs::build_ecc_lookup_table supplies the shared text, and the pieces here describe what differs
// for arrays.
VESKO_FUNCTION(build_ecc_lookup_table, &vesko::bind_build_ecc_lookup_table,
               docstring_with(docs::build_ecc_lookup_table,
                   "Returns:\n"
                   "    (syndromes, corrections): uint8 arrays of shape (rows, len(z_stabilizers)) and\n"
                   "    (rows, n_data), one row per realizable syndrome in ascending syndrome value; row r\n"
                   "    holds the syndrome bits (stabilizer order) and the error bits (one per data qubit)\n"
                   "    of the r-th entry of vesko_core.build_ecc_lookup_table.\n",
                   "    MemoryError: if the table would not fit in the memory available to the process.\n",
                   "Example:\n"
                   "    >>> import vesko_core, vesko_core_arrays\n"
                   "    >>> patch = vesko_core.ecc.build_surface_code(3)\n"
                   "    >>> syndromes, corrections = vesko_core_arrays.build_ecc_lookup_table(9, patch.z_stabilizers)\n"
                   "    >>> syndromes.shape, corrections.shape, corrections[1].tolist()\n"
                   "    ((16, 4), (16, 9), [0, 0, 1, 0, 0, 0, 0, 0, 0])\n"))
