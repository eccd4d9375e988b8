// The variable name map of a logical graph.
#include "logical_graph.hpp"

namespace vesko {

std::unordered_map<std::string, std::size_t> variable_positions(const LogicalGraph& graph) {
    std::unordered_map<std::string, std::size_t> positions;
    positions.reserve(graph.variables.size());
    for (std::size_t k = 0; k < graph.variables.size(); ++k) positions.insert_or_assign(graph.variables[k].name, k);
    return positions;
}

}  // namespace vesko
