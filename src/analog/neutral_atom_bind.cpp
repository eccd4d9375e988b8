// Python registration of the neutral-atom compiler and its two record classes.
#include "../binding/registry.hpp"
#include "neutral_atom.hpp"

namespace vesko {
namespace {

RydbergControlParameters make_rydberg_control_parameters(std::vector<double> omega, std::vector<double> delta,
                                                         std::vector<SpatialCoordinates> atom_positions) {
    return {std::move(omega), std::move(delta), std::move(atom_positions)};
}

}  // namespace
}  // namespace vesko

using vesko::RydbergControlParameters;
using vesko::SpatialCoordinates;
using vesko::py::ClassBuilder;

VESKO_CLASS(RydbergControlParameters) {
    return ClassBuilder<RydbergControlParameters>("RydbergControlParameters")
        .constructor<&vesko::make_rydberg_control_parameters>("(omega, delta, atom_positions)")
        .readonly<&RydbergControlParameters::omega>("omega")
        .readonly<&RydbergControlParameters::delta>("delta")
        .readonly<&RydbergControlParameters::atom_positions>("atom_positions");
}

VESKO_CLASS(SpatialCoordinates) {
    return ClassBuilder<SpatialCoordinates>("SpatialCoordinates")
        .readonly<&SpatialCoordinates::x>("x")
        .readonly<&SpatialCoordinates::y>("y");
}
