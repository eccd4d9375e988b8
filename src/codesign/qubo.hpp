// The QUBO term list shared by several kernels: ((i, j), w) entries, summed in
// list order; i == j is a linear term.
#pragma once

#include <cstdint>
#include <vector>

namespace vesko {

struct QuboTerm {
    std::uint64_t i;
    std::uint64_t j;
    double w;
};

using QuboTerms = std::vector<QuboTerm>;

}  // namespace vesko
