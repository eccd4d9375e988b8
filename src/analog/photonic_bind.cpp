// Python registration of the photonic GBS compiler and its parameter record.
#include "../binding/registry.hpp"
#include "photonic.hpp"

namespace vesko {
namespace {

PhotonicGBSParameters make_photonic_gbs_parameters(std::vector<std::vector<double>> adjacency_matrix,
                                                   std::vector<double> phases) {
    return {std::move(adjacency_matrix), std::move(phases)};
}

}  // namespace
}  // namespace vesko

using vesko::PhotonicGBSParameters;
using vesko::py::ClassBuilder;

VESKO_CLASS(PhotonicGBSParameters) {
    return ClassBuilder<PhotonicGBSParameters>("PhotonicGBSParameters")
        .constructor<&vesko::make_photonic_gbs_parameters>("(adjacency_matrix, phases)")
        .readonly<&PhotonicGBSParameters::adjacency_matrix>("adjacency_matrix")
        .readonly<&PhotonicGBSParameters::phases>("phases");
}
