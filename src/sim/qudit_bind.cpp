// Python registration of QuditSimulator.
#include "../binding/registry.hpp"
#include "qudit.hpp"

using vesko::QuditSimulator;
using vesko::py::ClassBuilder;

VESKO_CLASS(QuditSimulator) {
    return ClassBuilder<QuditSimulator>("QuditSimulator")
        .constructor_from_fields<std::uint64_t, std::uint64_t>("(levels, num_sites)")
        .state<&QuditSimulator::levels, &QuditSimulator::num_sites>("(levels, num_sites)")
        .method<&vesko::simulate_qudits>("simulate", "simulate($self)\n--\n\n");
}
