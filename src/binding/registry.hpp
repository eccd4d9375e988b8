// Everything the module registers: the module functions (defined by
// VESKO_FUNCTION in each subject's binding file) and the native records behind
// the classes (defined by VESKO_CLASS there).
#pragma once

#include "binding.hpp"

namespace vesko {
struct QuditSimulator;
struct SampleCoefficient;
struct SubcircuitSampleCounts;
struct ContinuousFieldIR;
struct HardwareDeltaModel;
}  // namespace vesko

namespace vesko::py {

template <> PyTypeObject* class_type<QuditSimulator>();
template <> PyTypeObject* class_type<SampleCoefficient>();
template <> PyTypeObject* class_type<SubcircuitSampleCounts>();
template <> PyTypeObject* class_type<ContinuousFieldIR>();
template <> PyTypeObject* class_type<HardwareDeltaModel>();

namespace functions {
PyMethodDef* qubo_energy_spectrum();
PyMethodDef* run_statevector();
PyMethodDef* vrp_qubo_terms();
PyMethodDef* stoer_wagner_bisect();
}  // namespace functions

}  // namespace vesko::py

// Defines the module function `name` whose arguments are converted for `Fn`
// (a plain function); `doc` starts with the text-signature line.
#define VESKO_FUNCTION(name, Fn, doc) \
    PyMethodDef* ::vesko::py::functions::name() { return ::vesko::py::function<Fn>(#name, doc); }
