// The named-variable Ising model: variables, interactions between them by name,
// the graph holding both, and the stateless solver class (its exhaustive solve
// is in ising_backend.hpp). The analog compilers take a LogicalGraph too.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesko {

struct Variable {
    std::string name;
    std::string domain;  // stored and returned only
};

// Couples the variables named i and j; i == j is a field (linear) term.
struct Interaction {
    std::string i;
    std::string j;
    double weight;
};

struct LogicalGraph {
    std::vector<Variable> variables;
    std::vector<Interaction> interactions;
};

struct IsingSimulator {};

// Each variable name mapped to its position, names matched exactly; a later
// variable with the same name replaces an earlier one.
std::unordered_map<std::string, std::size_t> variable_positions(const LogicalGraph& graph);

}  // namespace vesko
