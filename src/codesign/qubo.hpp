// The QUBO term list shared by several kernels: ((i, j), w) entries, summed in
// list order; i == j is a linear term.
#pragma once

#include <cstdint>
#include <source_location>
#include <vector>

#include "../runtime/errors.hpp"

namespace vesko {

struct QuboTerm {
    std::uint64_t i;
    std::uint64_t j;
    double w;
};

using QuboTerms = std::vector<QuboTerm>;

// The first index at or above n_vars, in term order and i before j, is an
// internal fault ("index out of bounds: the len is n_vars but the index is i").
// A kernel calls it once, before its work; the fault's report names the kernel
// that called it.
inline void check_term_indices(const QuboTerms& terms, std::uint64_t n_vars,
                               std::source_location where = std::source_location::current()) {
    for (const QuboTerm& term : terms) {
        if (term.i >= n_vars) throw_index_fault(n_vars, term.i, where);
        if (term.j >= n_vars) throw_index_fault(n_vars, term.j, where);
    }
}

}  // namespace vesko
