// The module's entry point: builds vesko_core and its four submodules once per
// process and registers every class and function in a fixed order.
#include <cstdint>

#include "binding/registry.hpp"

namespace vesko::py {
namespace {

// Appends `name` to module.__all__ (creating the list on first use) and binds it.
void register_object(PyObject* module, const char* name, PyObject* object) {
    Ref owned = Ref::steal(object);
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        PyErr_Clear();
        all = PyList_New(0);
        if (!all || PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            throw ErrorAlreadySet{};
        }
    }
    Ref owned_all = Ref::steal(all);
    Ref text = Ref::steal(PyUnicode_FromString(name));
    if (PyList_Append(all, text.get()) < 0) throw ErrorAlreadySet{};
    if (PyObject_SetAttrString(module, name, owned.get()) < 0) throw ErrorAlreadySet{};
}

template <class T>
void add_class(PyObject* module) {
    PyTypeObject* type = class_type<T>();
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (!text) throw ErrorAlreadySet{};
    Py_INCREF(type);
    register_object(module, text, reinterpret_cast<PyObject*>(type));
}

void add_function(PyObject* module, PyMethodDef* (*definition)()) {
    PyMethodDef* method = definition();
    Ref module_name = Ref::steal(PyObject_GetAttrString(module, "__name__"));
    register_object(module, method->ml_name, PyCFunction_NewEx(method, module, module_name.get()));
}

void add_submodule(PyObject* module, Ref submodule) {
    Ref name = Ref::steal(PyObject_GetAttrString(submodule.get(), "__name__"));
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (!text) throw ErrorAlreadySet{};
    register_object(module, text, submodule.release());
}

Ref new_submodule(const char* name) { return Ref::steal(PyModule_New(name)); }

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "vesko_core",
    "",
    0,  // no per-module state; a size of 0 makes re-imports call the entry again
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

Ref build_module() {
    Ref top = Ref::steal(PyModule_Create(&module_definition));
    PyObject* m = top.get();
    add_class<StackelbergSolver>(m);
    add_class<EquilibriumScore>(m);
    add_function(m, functions::apply_detuning_correction);
    add_function(m, functions::apply_coupling_correction);
    add_function(m, functions::apply_rabi_correction);
    add_function(m, functions::qubo_criticality);
    add_function(m, functions::exact_ising_norm);
    add_function(m, functions::qubo_energy_spectrum);
    add_function(m, functions::run_statevector);
    add_function(m, functions::simulate_qubo_runs);
    add_function(m, functions::vrp_qubo_terms);
    add_function(m, functions::build_ecc_lookup_table);
    add_function(m, functions::logical_failure_probability);
    add_function(m, functions::stoer_wagner_bisect);

    Ref sim = new_submodule("sim");
    add_class<IsingSimulator>(sim.get());
    add_class<LogicalGraph>(sim.get());
    add_class<Variable>(sim.get());
    add_class<Interaction>(sim.get());
    add_class<QuditSimulator>(sim.get());
    add_submodule(m, std::move(sim));

    Ref analog = new_submodule("analog");
    add_class<ContinuousFieldIR>(analog.get());
    add_class<HardwareDeltaModel>(analog.get());
    add_class<RydbergControlParameters>(analog.get());
    add_class<SpatialCoordinates>(analog.get());
    add_class<NeutralAtomCompiler>(analog.get());
    add_class<PhotonicGBSParameters>(analog.get());
    add_class<PhotonicCompiler>(analog.get());
    add_submodule(m, std::move(analog));

    Ref ecc = new_submodule("ecc");
    add_class<SurfaceCodePatch>(ecc.get());
    add_function(ecc.get(), functions::build_surface_code);
    add_class<PatchAssignment>(ecc.get());
    add_function(ecc.get(), functions::select_patches);
    add_function(ecc.get(), functions::remap_circuit);
    add_submodule(m, std::move(ecc));

    Ref cutting = new_submodule("cutting");
    add_class<SubcircuitSampleCounts>(cutting.get());
    add_class<SampleCoefficient>(cutting.get());
    add_function(cutting.get(), functions::reconstruct_expectation);
    add_submodule(m, std::move(cutting));
    return top;
}

PyObject* the_module = nullptr;

}  // namespace
}  // namespace vesko::py

PyMODINIT_FUNC PyInit_vesko_core() {
    using namespace vesko::py;
    // The module belongs to the main interpreter alone (its id is always 0). A
    // refusal records nothing, so a sub-interpreter that tries first cannot lock
    // the main interpreter out, and no module is ever built inside a sub-interpreter.
    std::int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (interpreter < 0) return nullptr;
    if (interpreter != 0) {
        PyErr_SetString(PyExc_ImportError, "vesko_core does not support sub-interpreters");
        return nullptr;
    }
    if (the_module) {
        Py_INCREF(the_module);
        return the_module;
    }
    return guarded([]() -> PyObject* {
        Ref module = build_module();
        connect_support_module();
        the_module = module.get();
        Py_INCREF(the_module);  // kept for the life of the process
        return module.release();
    });
}
