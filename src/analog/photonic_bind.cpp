// Python registration of the photonic GBS compiler and its parameter record.
#include "../binding/registry.hpp"
#include "../sim/logical_graph.hpp"
#include "photonic.hpp"

namespace vesko {
namespace {

PhotonicGBSParameters make_photonic_gbs_parameters(std::vector<std::vector<double>> adjacency_matrix,
                                                   std::vector<double> phases) {
    return {std::move(adjacency_matrix), std::move(phases)};
}

PhotonicGBSParameters build_arrazola_bromley_encoding(const PhotonicCompiler&, py::Borrowed<LogicalGraph> graph) {
    return arrazola_bromley_encoding(*graph);
}

PhotonicCompiler make_photonic_compiler() { return {}; }

}  // namespace
}  // namespace vesko

using vesko::PhotonicCompiler;
using vesko::PhotonicGBSParameters;
using vesko::py::ClassBuilder;

VESKO_CLASS(PhotonicGBSParameters) {
    return ClassBuilder<PhotonicGBSParameters>("PhotonicGBSParameters")
        .constructor<&vesko::make_photonic_gbs_parameters>("(adjacency_matrix, phases)")
        .readonly<&PhotonicGBSParameters::adjacency_matrix>("adjacency_matrix")
        .readonly<&PhotonicGBSParameters::phases>("phases");
}

VESKO_CLASS(PhotonicCompiler) {
    return ClassBuilder<PhotonicCompiler>("PhotonicCompiler")
        .constructor<&vesko::make_photonic_compiler>("()")
        .method<&vesko::build_arrazola_bromley_encoding>(
            "build_arrazola_bromley_encoding",
            "build_arrazola_bromley_encoding($self, graph)\n--\n\n"
            "Encode graph for a Gaussian boson sampler by the Arrazola-Bromley encoding.\n\n"
            "Mode k is the graph's k-th variable. Each interaction (i, j, weight), in order,\n"
            "is resolved by variable name (a repeated name means its last variable; a name\n"
            "that is not a variable skips the interaction): a self-loop sets the phase of its\n"
            "mode to atan(weight), any other pair sets both symmetric entries of the\n"
            "adjacency matrix to the unscaled weight. Later interactions overwrite earlier\n"
            "ones; nothing is summed. The diagonal stays 0.0, and untouched modes keep a\n"
            "zero row and a zero phase.\n\n"
            "Returns:\n"
            "    A new PhotonicGBSParameters with an n x n symmetric adjacency_matrix and n phases.\n");
}
