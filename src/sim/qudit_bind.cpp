// Python registration of QuditSimulator.
#include "../binding/registry.hpp"
#include "qudit.hpp"

namespace vesko {
namespace {
QuditSimulator make_qudit_simulator(std::uint64_t levels, std::uint64_t num_sites) { return {levels, num_sites}; }
}  // namespace
}  // namespace vesko

using vesko::QuditSimulator;
using vesko::py::ClassBuilder;

VESKO_CLASS(QuditSimulator) {
    return ClassBuilder<QuditSimulator>("QuditSimulator")
        .constructor<&vesko::make_qudit_simulator>("(levels, num_sites)")
        .method<&vesko::simulate_qudits>("simulate", "simulate($self)\n--\n\n");
}
