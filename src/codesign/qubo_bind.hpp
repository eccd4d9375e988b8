// Python conversion of the QUBO term list, for the bindings of the kernels that
// take or return one: each term is a ((i, j), w) tuple.
#pragma once

#include <cstdint>
#include <tuple>

#include "../binding/convert.hpp"
#include "qubo.hpp"

namespace vesko::py {

template <>
struct Converter<QuboTerm> {
    using Tuple = std::tuple<std::tuple<std::uint64_t, std::uint64_t>, double>;
    static QuboTerm from_py(PyObject* object) {
        auto [ij, w] = Converter<Tuple>::from_py(object);
        return QuboTerm{std::get<0>(ij), std::get<1>(ij), w};
    }
    static PyObject* to_py(const QuboTerm& term) { return Converter<Tuple>::to_py(Tuple{{term.i, term.j}, term.w}); }
};

}  // namespace vesko::py
