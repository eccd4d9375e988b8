// The docstring of build_ecc_lookup_table, which both modules' declarations take: vesko_core's
// as it is, vesko_core_arrays's with the blocks its numpy results change.
#pragma once

namespace vesko::py::docs {

// Holds the help text as one character array, joined from adjacent literals; being inline, it can
// be included in several source files without duplicate definitions. The first line, closed by the
// "--" marker, is the form from which CPython takes a function's signature, so that layout must
// stay. The limits 26 and 32 are written out by hand and have to follow the constants in
// decoder.hpp. The tie-break comes from the counter order: with 9 qubits, an error on qubit 2 is
// counter 64 and one on qubit 1 is counter 128, so qubit 2 is visited first and wins a shared
// syndrome.
inline constexpr char build_ecc_lookup_table[] =
    "build_ecc_lookup_table(n_data, z_stabilizers)\n--\n\n"
    "Minimum-weight syndrome-to-correction lookup table of a surface-code patch against X\n"
    "errors, by exhaustive enumeration of all 2**n_data error patterns.\n\n"
    "Ports the table construction of vesko.ecc.decoder.LookupDecoder and keeps that\n"
    "reference's enumeration order, hence its equal-weight tie-breaking: patterns are\n"
    "visited with data qubit 0 as the most significant counter bit, and among corrections\n"
    "of equal weight for one syndrome the first visited wins (among weight-1 corrections the\n"
    "higher qubit index). Bit k of a syndrome is the parity of the error on stabilizer k.\n"
    "The table equals that enumeration's; it is reached by visiting patterns in order of\n"
    "increasing weight, which stops as soon as every realizable syndrome has a correction.\n\n"
    "Args:\n"
    "    n_data: number of data qubits, at most 26.\n"
    "    z_stabilizers: Z-stabilizer supports as lists of data-qubit indices (at most 32).\n\n"
    "Returns:\n"
    "    A list of (syndrome_bits, error_bits) tuples in ascending syndrome value, one per\n"
    "    realizable syndrome: syndrome_bits has one 0/1 entry per stabilizer in\n"
    "    z_stabilizers order, error_bits one per data qubit.\n\n"
    "Raises:\n"
    "    SizeViolation: if n_data > 26 or there are more than 32 stabilizers.\n"
    "    ValueError: if a stabilizer names a qubit >= n_data.\n"
    "    MemoryError: if the result list would not fit in the memory available to the\n"
    "        process.\n"
    "\n"
    "Example:\n"
    "    >>> import vesko_core\n"
    "    >>> patch = vesko_core.ecc.build_surface_code(3)\n"
    "    >>> table = vesko_core.build_ecc_lookup_table(9, patch.z_stabilizers)\n"
    "    >>> len(table), table[1]\n"
    "    (16, ([1, 0, 0, 0], [0, 0, 1, 0, 0, 0, 0, 0, 0]))\n";

}  // namespace vesko::py::docs
