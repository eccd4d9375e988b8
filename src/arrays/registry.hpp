// The array module's surface, declared once, in the form of vesko_core's
// (binding/registry.hpp): its functions and classes in registration order,
// which is also the order of its __all__. Each is defined by a VESKO_FUNCTION
// or VESKO_CLASS statement in a binding file of this folder, named after the
// subject whose kernels it runs.
#pragma once

#include "../binding/registries.hpp"
#include "numpy_bridge.hpp"

#define VESKO_ARRAYS_REGISTRY(CLASS, FUNCTION, SUBMODULE, END_SUBMODULE) \
    FUNCTION(qubo_energy_spectrum)                                       \
    FUNCTION(qubo_energies)                                              \
    FUNCTION(run_statevector)                                            \
    CLASS(Parameter)                                                     \
    CLASS(ParametricCircuit)                                             \
    FUNCTION(simulate_qubo_runs)                                         \
    FUNCTION(vrp_qubo_terms)                                             \
    FUNCTION(build_ecc_lookup_table)

VESKO_DECLARE_REGISTRY(VESKO_ARRAYS_REGISTRY)
