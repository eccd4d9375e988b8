// The array module's surface, declared once, in the form of vesko_core's
// (binding/registry.hpp): its functions in registration order, which is also
// the order of its __all__. Each is defined by a VESKO_FUNCTION statement in a
// binding file of this folder, named after the subject whose kernels it runs; a
// class would be a CLASS(Record) line and a VESKO_CLASS statement, as there.
#pragma once

#include "../binding/registries.hpp"
#include "numpy_bridge.hpp"

#define VESKO_ARRAYS_REGISTRY(CLASS, FUNCTION, SUBMODULE, END_SUBMODULE) \
    FUNCTION(qubo_energy_spectrum)                                       \
    FUNCTION(qubo_energies)                                              \
    FUNCTION(run_statevector)                                            \
    FUNCTION(simulate_qubo_runs)                                         \
    FUNCTION(vrp_qubo_terms)                                             \
    FUNCTION(build_ecc_lookup_table)

VESKO_DECLARE_REGISTRY(VESKO_ARRAYS_REGISTRY)
