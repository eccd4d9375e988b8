// The array module's surface, declared once: its functions in registration
// order, which is also the order of its __all__. Each is defined by a
// VESKO_ARRAY_FUNCTION statement in a binding file of this folder, named after
// the subject whose kernels it runs.
#pragma once

#include "../binding/function.hpp"
#include "../binding/python.hpp"
#include "numpy_bridge.hpp"

#define VESKO_ARRAYS_REGISTRY(FUNCTION) \
    FUNCTION(qubo_energy_spectrum)      \
    FUNCTION(qubo_energies)             \
    FUNCTION(run_statevector)           \
    FUNCTION(simulate_qubo_runs)        \
    FUNCTION(vrp_qubo_terms)            \
    FUNCTION(build_ecc_lookup_table)

#define VESKO_DECLARE_ARRAY_FUNCTION(name) PyMethodDef* name();
namespace vesko::py::array_functions {
VESKO_ARRAYS_REGISTRY(VESKO_DECLARE_ARRAY_FUNCTION)
}  // namespace vesko::py::array_functions
#undef VESKO_DECLARE_ARRAY_FUNCTION

// Defines the array module's function `name` (listed above) whose arguments
// are converted for `Fn`, a plain function; `doc` starts with the text-signature
// line "name(a, b)", which must name the function and list Fn's parameters
// (checked by the compiler, as for VESKO_FUNCTION).
#define VESKO_ARRAY_FUNCTION(name, Fn, doc)                                                           \
    static_assert(::vesko::py::text_signature_names(doc, #name),                                      \
                  "the docstring of " #name " does not start with the text signature " #name "(...)"); \
    PyMethodDef* ::vesko::py::array_functions::name() { return ::vesko::py::function<Fn>(#name, doc); }
