// Python registration of the photonic GBS compiler and its parameter record.
#include "../binding/registry.hpp"
#include "../sim/logical_graph.hpp"
#include "photonic.hpp"

namespace vesko {
namespace {

PhotonicGBSParameters build_arrazola_bromley_encoding(const PhotonicCompiler&, py::Borrowed<LogicalGraph> graph) {
    return arrazola_bromley_encoding(*graph);
}

}  // namespace
}  // namespace vesko

VESKO_CLASS(PhotonicGBSParameters,
    .constructor_from_fields<std::vector<std::vector<double>>, std::vector<double>>(
        "(adjacency_matrix, phases)")
    .readonly<&PhotonicGBSParameters::adjacency_matrix>("adjacency_matrix")
    .readonly<&PhotonicGBSParameters::phases>("phases")
    .state<&PhotonicGBSParameters::adjacency_matrix, &PhotonicGBSParameters::phases>("(adjacency_matrix, phases)"));

VESKO_CLASS(PhotonicCompiler,
    .constructor_from_fields<>("()")
    .state<>("()")
    // Method docstrings are the text-signature line alone; the behaviour is
    // documented with the kernel.
    .method<&build_arrazola_bromley_encoding>(
        "build_arrazola_bromley_encoding($self, graph)\n--\n\n"));
