// The module's surface, declared once: every class and function the module
// registers, in registration order, which is also the order of each module's
// __all__. A class's attributes, methods and pickled state are declared by its
// VESKO_CLASS statement and a function by its VESKO_FUNCTION statement, both in
// the subject's binding file; this list places them, and a record it lists is
// a module class. module.cpp registers from it,
// and this header declares from it what those binding files define. A subject's
// binding file includes this header and nothing else of the binding layer
// (borrowed_sequence.hpp aside).
#pragma once

#include "class_builder.hpp"
#include "function.hpp"
#include "python.hpp"

// The registry, an X-macro: CLASS(Record) registers the class of native record
// vesko::Record, FUNCTION(name) the function that VESKO_FUNCTION(name, ...)
// defines; SUBMODULE(name) ... END_SUBMODULE(name) fill a submodule, which is
// then registered in the top module.
#define VESKO_REGISTRY(CLASS, FUNCTION, SUBMODULE, END_SUBMODULE) \
    CLASS(StackelbergSolver)                                      \
    CLASS(EquilibriumScore)                                       \
    FUNCTION(apply_detuning_correction)                           \
    FUNCTION(apply_coupling_correction)                           \
    FUNCTION(apply_rabi_correction)                               \
    FUNCTION(qubo_criticality)                                    \
    FUNCTION(exact_ising_norm)                                    \
    FUNCTION(qubo_energy_spectrum)                                \
    FUNCTION(run_statevector)                                     \
    FUNCTION(simulate_qubo_runs)                                  \
    FUNCTION(vrp_qubo_terms)                                      \
    FUNCTION(build_ecc_lookup_table)                              \
    FUNCTION(logical_failure_probability)                         \
    FUNCTION(stoer_wagner_bisect)                                 \
    SUBMODULE(sim)                                                \
        CLASS(IsingSimulator)                                     \
        CLASS(LogicalGraph)                                       \
        CLASS(Variable)                                           \
        CLASS(Interaction)                                        \
        CLASS(QuditSimulator)                                     \
    END_SUBMODULE(sim)                                            \
    SUBMODULE(analog)                                             \
        CLASS(ContinuousFieldIR)                                  \
        CLASS(HardwareDeltaModel)                                 \
        CLASS(RydbergControlParameters)                           \
        CLASS(SpatialCoordinates)                                 \
        CLASS(NeutralAtomCompiler)                                \
        CLASS(PhotonicGBSParameters)                              \
        CLASS(PhotonicCompiler)                                   \
    END_SUBMODULE(analog)                                         \
    SUBMODULE(ecc)                                                \
        CLASS(SurfaceCodePatch)                                   \
        FUNCTION(build_surface_code)                              \
        CLASS(PatchAssignment)                                    \
        FUNCTION(select_patches)                                  \
        FUNCTION(remap_circuit)                                   \
    END_SUBMODULE(ecc)                                            \
    SUBMODULE(cutting)                                            \
        CLASS(SubcircuitSampleCounts)                             \
        CLASS(SampleCoefficient)                                  \
        FUNCTION(reconstruct_expectation)                         \
    END_SUBMODULE(cutting)

#define VESKO_REGISTRY_SKIP(name)

// The records behind the classes,
#define VESKO_DECLARE_RECORD(Record) struct Record;
namespace vesko {
VESKO_REGISTRY(VESKO_DECLARE_RECORD, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)
}  // namespace vesko
#undef VESKO_DECLARE_RECORD

// which this list makes module classes, with their type objects (each defined
// by VESKO_CLASS),
#define VESKO_DECLARE_CLASS(Record)                        \
    template <>                                            \
    inline constexpr bool registered_class<Record> = true; \
    template <>                                            \
    PyTypeObject* class_type<Record>();
// and the method definitions of the functions (each defined by VESKO_FUNCTION).
#define VESKO_DECLARE_FUNCTION(name) PyMethodDef* name();
namespace vesko::py {
VESKO_REGISTRY(VESKO_DECLARE_CLASS, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)
namespace functions {
VESKO_REGISTRY(VESKO_REGISTRY_SKIP, VESKO_DECLARE_FUNCTION, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)
}  // namespace functions
}  // namespace vesko::py
#undef VESKO_DECLARE_CLASS
#undef VESKO_DECLARE_FUNCTION
