// Python registration of build_surface_code and SurfaceCodePatch.
#include "../binding/registry.hpp"
#include "surface_code.hpp"

using vesko::SurfaceCodePatch;
using vesko::py::ClassBuilder;

VESKO_CLASS(SurfaceCodePatch) {
    return ClassBuilder<SurfaceCodePatch>("SurfaceCodePatch")
        .doc("One logical qubit encoded in a rotated surface code patch.\n\n"
             "A port of the package's vesko.ecc.surface_code.SurfaceCodePatch, whose module docstring\n"
             "gives the construction rule: data qubit (row, column) of the d x d grid has index\n"
             "row*d + column, even plaquettes are Z stabilizers and odd ones X stabilizers, and the\n"
             "logical X and Z operators run along row 0 and column 0. Correctness rests on the\n"
             "package's Python test suite and is not re-derived here. Instances come from\n"
             "build_surface_code and never change.")
        .readonly<&SurfaceCodePatch::distance>("distance", "The code distance d.")
        .readonly<&SurfaceCodePatch::data_qubits>("data_qubits", "Data qubit indices 0 .. d*d-1, ascending.")
        .readonly<&SurfaceCodePatch::x_stabilizers>("x_stabilizers",
                                                    "X-type stabilizer supports (2 or 4 qubits each), in construction order.")
        .readonly<&SurfaceCodePatch::z_stabilizers>("z_stabilizers",
                                                    "Z-type stabilizer supports (2 or 4 qubits each), in construction order.")
        .readonly<&SurfaceCodePatch::logical_x>("logical_x", "Support of the logical X operator: row 0.")
        .readonly<&SurfaceCodePatch::logical_z>("logical_z", "Support of the logical Z operator: column 0.")
        .repr<&vesko::surface_code_patch_repr>();
}

VESKO_FUNCTION(build_surface_code, &vesko::build_surface_code,
               "build_surface_code(distance=3)\n--\n\n"
               "Build a rotated surface code patch encoding one logical qubit.\n\n"
               "A direct port of vesko.ecc.surface_code.build_surface_code: the same stabilizers, in\n"
               "the same order, each with its qubits in the same order. Plaquettes (r, c) with r and c\n"
               "from -1 to d-1 are visited row by row; a plaquette's support is its corners (r, c),\n"
               "(r+1, c), (r, c+1), (r+1, c+1) that lie on the grid, as indices row*d + column. Even\n"
               "plaquettes (r + c even) are Z stabilizers and odd ones X stabilizers; weight-2\n"
               "plaquettes exist only as Z on the top and bottom edges and only as X on the left and\n"
               "right edges. Only distance 3 is tested and supported by the package; every distance\n"
               "is built by the same rule without a validity check.\n\n"
               "Args:\n"
               "    distance: the code distance d, a non-negative int (default 3).\n\n"
               "Returns:\n"
               "    A SurfaceCodePatch.\n\n"
               "Raises:\n"
               "    MemoryError: if the d*d data qubits cannot be stored.\n")
