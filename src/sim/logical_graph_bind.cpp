// Python registration of the logical graph classes and the exact Ising solver.
#include "../binding/registry.hpp"
#include "logical_graph.hpp"

namespace vesko {
namespace {

Variable make_variable(std::string name, std::string domain) { return {std::move(name), std::move(domain)}; }

Interaction make_interaction(std::string i, std::string j, double weight) {
    return {std::move(i), std::move(j), weight};
}

LogicalGraph make_logical_graph(std::vector<Variable> variables, std::vector<Interaction> interactions) {
    return {std::move(variables), std::move(interactions)};
}

IsingSimulator make_ising_simulator() { return {}; }

std::vector<int> bind_solve_exact(const IsingSimulator&, py::Borrowed<LogicalGraph> graph) {
    return solve_exact(*graph);
}

}  // namespace
}  // namespace vesko

using vesko::Interaction;
using vesko::IsingSimulator;
using vesko::LogicalGraph;
using vesko::Variable;
using vesko::py::ClassBuilder;

VESKO_CLASS(IsingSimulator) {
    return ClassBuilder<IsingSimulator>("IsingSimulator")
        .constructor<&vesko::make_ising_simulator>("()")
        .method<&vesko::bind_solve_exact>("solve_exact", "solve_exact($self, graph)\n--\n\n");
}

VESKO_CLASS(LogicalGraph) {
    return ClassBuilder<LogicalGraph>("LogicalGraph")
        .constructor<&vesko::make_logical_graph>("(variables, interactions)")
        .readwrite<&LogicalGraph::variables>("variables")
        .readwrite<&LogicalGraph::interactions>("interactions");
}

VESKO_CLASS(Variable) {
    return ClassBuilder<Variable>("Variable")
        .constructor<&vesko::make_variable>("(name, domain)")
        .readwrite<&Variable::name>("name")
        .readwrite<&Variable::domain>("domain");
}

VESKO_CLASS(Interaction) {
    return ClassBuilder<Interaction>("Interaction")
        .constructor<&vesko::make_interaction>("(i, j, weight)")
        .readwrite<&Interaction::i>("i")
        .readwrite<&Interaction::j>("j")
        .readwrite<&Interaction::weight>("weight");
}
