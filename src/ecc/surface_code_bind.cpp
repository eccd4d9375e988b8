// Python registration of build_surface_code and SurfaceCodePatch.
#include "../binding/registry.hpp"
#include "../runtime/memory.hpp"
#include "surface_code.hpp"

namespace vesko {
namespace {

using IntConverter = py::Converter<std::uint64_t>;

// Python objects per entry: a list slot and an int (ints above 256 are new objects).
constexpr std::uint64_t bytes_per_index = py::object_bytes::list_slot + py::object_bytes::int_value;
// A list slot and a list object per support, then its (at most four) indices.
constexpr std::uint64_t bytes_per_support = py::object_bytes::list_slot + py::object_bytes::list + 4 * bytes_per_index;

// The list [first, first + step, ..., first + (count - 1) * step].
py::Ref arithmetic_list(std::uint64_t count, std::uint64_t first, std::uint64_t step) {
    // Runs before any Python object is made, so a request that is too large fails before the fill
    // starts. The count is d*d for the data qubits but only d for a logical operator.
    require_memory(count, bytes_per_index, 0, "the qubit list");
    py::Ref list = py::Ref::steal(py::new_list(count));
    // The largest value here is (d-1)*d, or d*d - 1 for the data qubits, both below the d*d that
    // the build has already checked for overflow. For d = 3 the logical Z call gives 0, 3, 6.
    for (std::uint64_t k = 0; k < count; ++k) py::list_set(list.get(), k, IntConverter::to_py(first + k * step));
    return list;
}

// One loop serves both stabilizer types, with the accessor fixed at compile time. The count must
// belong to the same accessor: too large a count would make x_support run on into the Z supports,
// and z_support read past the end of the block.
template <std::span<const std::uint64_t> (SurfaceCodePatch::*Support)(std::uint64_t) const>
py::Ref support_lists(const SurfaceCodePatch& patch, std::uint64_t count) {
    // Charges four indices for each support although edge supports hold two, so the estimate errs
    // on the high side: for d = 3, four of the eight supports have only two qubits.
    require_memory(count, bytes_per_support, 0, "the stabilizer list");
    py::Ref list = py::Ref::steal(py::new_list(count));
    for (std::uint64_t k = 0; k < count; ++k) {
        // The span views the patch's own slots and is cut to 2 or 4 entries, so the no_qubit
        // filler never reaches Python: slots 0, 3, no_qubit, no_qubit become [0, 3].
        const std::span<const std::uint64_t> support = (patch.*Support)(k);
        py::Ref qubits = py::Ref::steal(py::new_list(support.size()));
        for (std::size_t q = 0; q < support.size(); ++q) py::list_set(qubits.get(), q, IntConverter::to_py(support[q]));
        // The inner list is complete before release gives up its reference and the outer list
        // takes it over.
        py::list_set(list.get(), k, qubits.release());
    }
    return list;
}

// Every read builds new lists from the patch's distance and support block.
py::Ref data_qubits_of(const SurfaceCodePatch& patch) { return arithmetic_list(patch.n_data_qubits(), 0, 1); }
py::Ref logical_x_of(const SurfaceCodePatch& patch) { return arithmetic_list(patch.distance, 0, 1); }
// Step d walks down column 0. The result meets logical X in qubit 0 alone, and this odd overlap is
// what makes the two operators anticommute.
py::Ref logical_z_of(const SurfaceCodePatch& patch) { return arithmetic_list(patch.distance, 0, patch.distance); }
py::Ref x_stabilizers_of(const SurfaceCodePatch& patch) {
    return support_lists<&SurfaceCodePatch::x_support>(patch, patch.n_x_stabilizers);
}
// Indices start at 0 here too, since z_support adds the X count itself. For d = 2 there are two X
// supports and one Z, so Z support 0 is read from entries 8 to 11.
py::Ref z_stabilizers_of(const SurfaceCodePatch& patch) {
    return support_lists<&SurfaceCodePatch::z_support>(patch, patch.n_z_stabilizers);
}

}  // namespace
}  // namespace vesko

// Apart from distance, the attributes are computed by getter functions, so changing a returned
// list in Python leaves the patch as it was. A new field that does not follow from the distance
// would be lost when a patch is rebuilt.
VESKO_CLASS(SurfaceCodePatch,
    .doc("One logical qubit encoded in a rotated surface code patch.\n\n"
         "A port of the package's vesko.ecc.surface_code.SurfaceCodePatch, whose module docstring\n"
         "gives the construction rule: data qubit (row, column) of the d x d grid has index\n"
         "row*d + column, even plaquettes are Z stabilizers and odd ones X stabilizers, and the\n"
         "logical X and Z operators run along row 0 and column 0. Correctness rests on the\n"
         "package's Python test suite and is not re-derived here. Instances come from\n"
         "build_surface_code and never change.")
    .readonly<&SurfaceCodePatch::distance>("distance")
    .readonly<&data_qubits_of>("data_qubits")
    .readonly<&x_stabilizers_of>("x_stabilizers")
    .readonly<&z_stabilizers_of>("z_stabilizers")
    .readonly<&logical_x_of>("logical_x")
    .readonly<&logical_z_of>("logical_z")
    .repr<&surface_code_patch_repr>()
    // Every field follows from the distance, so a patch is rebuilt from it.
    .state_rebuilt_by<&build_surface_code, &SurfaceCodePatch::distance>("(distance)"));

// Distances 0 and 1 are accepted and give empty stabilizer lists; d = 1 still has one data qubit,
// and both logical operators are [0].
VESKO_FUNCTION(build_surface_code, &vesko::build_surface_code,
               "build_surface_code(distance=3)\n--\n\n"
               "Build a rotated surface code patch encoding one logical qubit.\n\n"
               "A direct port of vesko.ecc.surface_code.build_surface_code: the same stabilizers, in\n"
               "the same order, each with its qubits in the same order. Plaquettes (r, c) with r and c\n"
               "from -1 to d-1 are visited row by row; a plaquette's support is its corners (r, c),\n"
               "(r+1, c), (r, c+1), (r+1, c+1) that lie on the grid, as indices row*d + column. Even\n"
               "plaquettes (r + c even) are Z stabilizers and odd ones X stabilizers; weight-2\n"
               "plaquettes exist only as Z on the top and bottom edges and only as X on the left and\n"
               "right edges. The host package's own tests cover d = 3; this module builds every\n"
               "distance by the one rule, and its tests check d = 2 to 9 against stim's rotated\n"
               "surface code (the same stabilizers up to a symmetry of the square) and d = 0 to 13\n"
               "against a separate Python reference. No validity check runs at call time.\n\n"
               "Args:\n"
               "    distance: the code distance d, a non-negative int (default 3).\n\n"
               "Returns:\n"
               "    A SurfaceCodePatch.\n\n"
               "Raises:\n"
               "    MemoryError: if the d*d data qubits cannot be stored.\n"
               "\n"
               "Example:\n"
               "    >>> from vesko_core import ecc\n"
               "    >>> patch = ecc.build_surface_code()\n"
               "    >>> patch\n"
               "    SurfaceCodePatch(distance=3, data_qubits=9)\n"
               "    >>> patch.x_stabilizers\n"
               "    [[0, 3], [1, 4, 2, 5], [3, 6, 4, 7], [5, 8]]\n")
