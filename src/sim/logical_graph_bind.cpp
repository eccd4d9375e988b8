// Python registration of the logical graph classes and the exact Ising solver.
#include "../binding/registry.hpp"
#include "ising_backend.hpp"
#include "logical_graph.hpp"

namespace vesko {
namespace {

// Makes the graph types and the solver available as Python classes. The solver holds no data, so
// its method ignores the instance and hands the borrowed graph by reference to the exhaustive
// kernel, which returns one spin per variable in graph order.
std::vector<int> bind_solve_exact(const IsingSimulator&, py::Borrowed<LogicalGraph> graph) {
    return solve_exact(*graph);
}

}  // namespace
}  // namespace vesko

VESKO_CLASS(IsingSimulator,
    .constructor_from_fields<>("()")
    .state<>("()")
    .method<&bind_solve_exact>("solve_exact($self, graph)\n--\n\n"));

VESKO_CLASS(LogicalGraph,
    .constructor_from_fields<std::vector<Variable>, std::vector<Interaction>>("(variables, interactions)")
    .readwrite<&LogicalGraph::variables>("variables")
    .readwrite<&LogicalGraph::interactions>("interactions")
    .state<&LogicalGraph::variables, &LogicalGraph::interactions>("(variables, interactions)"));

// Both fields are strings, so a swapped order would still compile; constructor and state must keep
// name before domain.
VESKO_CLASS(Variable,
    .constructor_from_fields<std::string, std::string>("(name, domain)")
    .readwrite<&Variable::name>("name")
    .readwrite<&Variable::domain>("domain")
    .state<&Variable::name, &Variable::domain>("(name, domain)"));

// The same holds for i and j, with weight last.
VESKO_CLASS(Interaction,
    .constructor_from_fields<std::string, std::string, double>("(i, j, weight)")
    .readwrite<&Interaction::i>("i")
    .readwrite<&Interaction::j>("j")
    .readwrite<&Interaction::weight>("weight")
    .state<&Interaction::i, &Interaction::j, &Interaction::weight>("(i, j, weight)"));
