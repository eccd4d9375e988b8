// The qudit simulator's interface: one outcome per site, all zero.
#pragma once

#include <cstdint>
#include <vector>

namespace vesko {

struct QuditSimulator {
    std::uint64_t levels;
    std::uint64_t num_sites;
};

std::vector<std::uint64_t> simulate_qudits(const QuditSimulator& simulator);

}  // namespace vesko
