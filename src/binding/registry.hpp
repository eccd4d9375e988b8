// vesko_core's surface, declared once: every class and function the module
// registers, in registration order, which is also the order of each module's
// __all__. A class's attributes, methods and pickled state are declared by its
// VESKO_CLASS statement and a function by its VESKO_FUNCTION statement, both in
// the subject's binding file; this list places them, and a record it lists is
// a module class. module.cpp registers from it, and this header declares from
// it what those binding files define (registries.hpp says how). A subject's
// binding file includes this header and nothing else of the binding layer
// (borrowed_sequence.hpp aside).
#pragma once

#include "registries.hpp"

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

VESKO_DECLARE_REGISTRY(VESKO_REGISTRY)
