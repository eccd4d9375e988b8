// Photonic GBS compilation: the Arrazola-Bromley encoding of a logical graph as
// a weighted adjacency matrix plus one phase per mode from the self-loops.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../runtime/errors.hpp"

namespace vesko {

struct PhotonicGBSParameters {
    std::vector<std::vector<double>> adjacency_matrix;
    std::vector<double> phases;
};

// The compiler itself holds nothing.
struct PhotonicCompiler {};

// MemoryError unless an n x n encoding (native matrix and its Python result,
// about 40 bytes an entry) fits in the memory available to the process: with memory
// overcommitted, a matrix that cannot fit would otherwise be killed mid-fill.
void check_encoding_fits(std::size_t n_modes);

// Works on any graph record with variables[k].name and interactions[k].i, .j,
// .weight. Names map to their last position; interactions naming an unknown
// variable are skipped; a self-loop sets phases[a] = atan(weight); any other
// pair sets both matrix[a][b] and matrix[b][a] to the weight. Later writes
// replace earlier ones; nothing is summed.
template <class Graph>
PhotonicGBSParameters arrazola_bromley_encoding(const Graph& graph) {
    const std::size_t n = graph.variables.size();
    check_encoding_fits(n);
    PhotonicGBSParameters encoding{std::vector<std::vector<double>>(n, std::vector<double>(n, 0.0)),
                                   std::vector<double>(n, 0.0)};

    std::unordered_map<std::string_view, std::size_t> position_of_name;
    position_of_name.reserve(n);
    for (std::size_t k = 0; k < n; ++k) position_of_name.insert_or_assign(graph.variables[k].name, k);

    for (const auto& interaction : graph.interactions) {
        auto a = position_of_name.find(interaction.i);
        auto b = position_of_name.find(interaction.j);
        if (a == position_of_name.end() || b == position_of_name.end()) continue;
        if (a->second == b->second) {
            encoding.phases[a->second] = std::atan(interaction.weight);
        } else {
            encoding.adjacency_matrix[a->second][b->second] = interaction.weight;
            encoding.adjacency_matrix[b->second][a->second] = interaction.weight;
        }
    }
    return encoding;
}

}  // namespace vesko
