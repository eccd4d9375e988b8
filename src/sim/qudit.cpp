// The qudit simulator's interface: one outcome per site, all zero.
#include "qudit.hpp"

#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"

namespace vesko {

std::vector<std::uint64_t> simulate_qudits(const QuditSimulator& simulator) {
    checked_size(simulator.num_sites, sizeof(std::uint64_t), "the qudit outcomes");
    // The native outcomes and one list slot per site (the zeros are the shared int 0).
    require_memory(simulator.num_sites, 2 * sizeof(std::uint64_t), 0, "the qudit outcomes");
    return std::vector<std::uint64_t>(simulator.num_sites, 0);
}

}  // namespace vesko
