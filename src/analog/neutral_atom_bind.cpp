// Python registration of the neutral-atom compiler and its two record classes.
#include "../binding/registry.hpp"
#include "../sim/logical_graph.hpp"
#include "neutral_atom.hpp"

namespace vesko {
namespace {

std::vector<SpatialCoordinates> map_to_spatial_geometry(const NeutralAtomCompiler&, py::Borrowed<LogicalGraph> graph) {
    return grid_positions(graph->variables.size());
}

// The graph is taken (and type-checked) but plays no part in the schedule.
RydbergControlParameters generate_rydberg_controls(const NeutralAtomCompiler&, py::Borrowed<LogicalGraph>,
                                                   std::vector<SpatialCoordinates> coords) {
    return constant_rydberg_controls(std::move(coords));
}

}  // namespace
}  // namespace vesko

VESKO_CLASS(RydbergControlParameters,
    .constructor_from_fields<std::vector<double>, std::vector<double>, std::vector<SpatialCoordinates>>(
        "(omega, delta, atom_positions)")
    .readonly<&RydbergControlParameters::omega>("omega")
    .readonly<&RydbergControlParameters::delta>("delta")
    .readonly<&RydbergControlParameters::atom_positions>("atom_positions")
    .state<&RydbergControlParameters::omega, &RydbergControlParameters::delta,
           &RydbergControlParameters::atom_positions>("(omega, delta, atom_positions)"));

VESKO_CLASS(SpatialCoordinates,
    .readonly<&SpatialCoordinates::x>("x")
    .readonly<&SpatialCoordinates::y>("y")
    .state<&SpatialCoordinates::x, &SpatialCoordinates::y>("(x, y)"));

VESKO_CLASS(NeutralAtomCompiler,
    .constructor_from_fields<>("()")
    .state<>("()")
    // Method docstrings are the text-signature line alone; the behaviour is
    // documented with the kernel.
    .method<&map_to_spatial_geometry>(
        "map_to_spatial_geometry($self, graph)\n--\n\n")
    .method<&generate_rydberg_controls>(
        "generate_rydberg_controls($self, graph, coords)\n--\n\n"));
