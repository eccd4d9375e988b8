// Python conversion of a gate of a gate list, for the bindings of the kernels
// that take one: a 3-tuple (gate_name, qubit_indices, params) of text, a
// sequence of unsigned integers and a sequence of floats.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../binding/convert.hpp"
#include "statevector_backend.hpp"

namespace vesko::py {

template <>
struct Converter<GateInstruction> {
    static GateInstruction from_py(PyObject* object) {
        auto [name, qubits, params] =
            Converter<std::tuple<std::string, std::vector<std::uint64_t>, std::vector<double>>>::from_py(object);
        return GateInstruction{std::move(name), std::move(qubits), std::move(params)};
    }
};

}  // namespace vesko::py
