// Python registration of QuditSimulator.
#include "../binding/registry.hpp"
#include "qudit.hpp"

// The constructor and the state tuple take the fields in one order, levels then num_sites; change
// both together.
VESKO_CLASS(QuditSimulator,
    .constructor_from_fields<std::uint64_t, std::uint64_t>("(levels, num_sites)")
    .state<&QuditSimulator::levels, &QuditSimulator::num_sites>("(levels, num_sites)")
    .method<&simulate_qudits>("simulate($self)\n--\n\n"));
