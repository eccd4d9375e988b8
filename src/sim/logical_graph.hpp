// The named-variable Ising model: variables, interactions between them by name,
// the graph holding both, and the stateless exhaustive solver. The analog
// compilers take a LogicalGraph too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesko {

struct Variable {
    using is_module_class = void;
    std::string name;
    std::string domain;  // stored and returned only
};

// Couples the variables named i and j; i == j is a field (linear) term.
struct Interaction {
    using is_module_class = void;
    std::string i;
    std::string j;
    double weight;
};

struct LogicalGraph {
    using is_module_class = void;
    std::vector<Variable> variables;
    std::vector<Interaction> interactions;
};

struct IsingSimulator {
    using is_module_class = void;
};

constexpr std::uint64_t exact_solver_max_vars = 20;

// Each variable name mapped to its position, names matched exactly; a later
// variable with the same name replaces an earlier one.
std::unordered_map<std::string, std::size_t> variable_positions(const LogicalGraph& graph);

// The spin (+1 or -1) of every variable, in order, of a minimum-energy
// configuration; the lowest configuration number wins ties.
std::vector<int> solve_exact(const LogicalGraph& graph);

}  // namespace vesko
