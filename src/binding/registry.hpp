// Everything the module registers: the module functions (defined by
// VESKO_FUNCTION in each subject's binding file) and the native records behind
// the classes (defined by VESKO_CLASS there), listed in registration order.
#pragma once

#include "binding.hpp"

namespace vesko {
struct StackelbergSolver;
struct EquilibriumScore;
struct IsingSimulator;
struct LogicalGraph;
struct Variable;
struct Interaction;
struct QuditSimulator;
struct ContinuousFieldIR;
struct HardwareDeltaModel;
struct RydbergControlParameters;
struct SpatialCoordinates;
struct NeutralAtomCompiler;
struct PhotonicGBSParameters;
struct PhotonicCompiler;
struct SurfaceCodePatch;
struct PatchAssignment;
struct SubcircuitSampleCounts;
struct SampleCoefficient;
}  // namespace vesko

namespace vesko::py {

template <> PyTypeObject* class_type<StackelbergSolver>();
template <> PyTypeObject* class_type<EquilibriumScore>();
template <> PyTypeObject* class_type<IsingSimulator>();
template <> PyTypeObject* class_type<LogicalGraph>();
template <> PyTypeObject* class_type<Variable>();
template <> PyTypeObject* class_type<Interaction>();
template <> PyTypeObject* class_type<QuditSimulator>();
template <> PyTypeObject* class_type<ContinuousFieldIR>();
template <> PyTypeObject* class_type<HardwareDeltaModel>();
template <> PyTypeObject* class_type<RydbergControlParameters>();
template <> PyTypeObject* class_type<SpatialCoordinates>();
template <> PyTypeObject* class_type<NeutralAtomCompiler>();
template <> PyTypeObject* class_type<PhotonicGBSParameters>();
template <> PyTypeObject* class_type<PhotonicCompiler>();
template <> PyTypeObject* class_type<SurfaceCodePatch>();
template <> PyTypeObject* class_type<PatchAssignment>();
template <> PyTypeObject* class_type<SubcircuitSampleCounts>();
template <> PyTypeObject* class_type<SampleCoefficient>();

namespace functions {
PyMethodDef* apply_detuning_correction();
PyMethodDef* apply_coupling_correction();
PyMethodDef* apply_rabi_correction();
PyMethodDef* qubo_criticality();
PyMethodDef* exact_ising_norm();
PyMethodDef* qubo_energy_spectrum();
PyMethodDef* run_statevector();
PyMethodDef* simulate_qubo_runs();
PyMethodDef* vrp_qubo_terms();
PyMethodDef* build_ecc_lookup_table();
PyMethodDef* logical_failure_probability();
PyMethodDef* stoer_wagner_bisect();
PyMethodDef* build_surface_code();
PyMethodDef* select_patches();
PyMethodDef* remap_circuit();
PyMethodDef* reconstruct_expectation();
}  // namespace functions

}  // namespace vesko::py

// Defines the module function `name` whose arguments are converted for `Fn`
// (a plain function); `doc` starts with the text-signature line.
#define VESKO_FUNCTION(name, Fn, doc) \
    PyMethodDef* ::vesko::py::functions::name() { return ::vesko::py::function<Fn>(#name, doc); }
