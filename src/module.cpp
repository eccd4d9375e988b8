// The module's entry point: builds vesko_core and its four submodules once per
// process and registers every class and function in the order of the registry.
#include "binding/registration.hpp"
#include "binding/registry.hpp"

namespace vesko::py {
namespace {

template <class T>
void add_class(PyObject* module) {
    PyTypeObject* type = class_type<T>();
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (!text) throw ErrorAlreadySet{};
    Py_INCREF(type);
    register_object(module, text, reinterpret_cast<PyObject*>(type));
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
    PyObject* target = top.get();  // the module being filled
    Ref submodule;
#define VESKO_ADD_CLASS(Record) add_class<Record>(target);
#define VESKO_ADD_FUNCTION(name) add_function(target, functions::name());
#define VESKO_BEGIN_SUBMODULE(name) \
    submodule = new_submodule(#name);   \
    target = submodule.get();
#define VESKO_END_SUBMODULE(name)                     \
    add_submodule(top.get(), std::move(submodule)); \
    target = top.get();
    VESKO_REGISTRY(VESKO_ADD_CLASS, VESKO_ADD_FUNCTION, VESKO_BEGIN_SUBMODULE, VESKO_END_SUBMODULE)
#undef VESKO_ADD_CLASS
#undef VESKO_ADD_FUNCTION
#undef VESKO_BEGIN_SUBMODULE
#undef VESKO_END_SUBMODULE
    return top;
}

PyObject* the_module = nullptr;

}  // namespace
}  // namespace vesko::py

// The module belongs to the main interpreter alone: no module is ever built
// inside a sub-interpreter.
PyMODINIT_FUNC PyInit_vesko_core() {
    using namespace vesko::py;
    return module_once("vesko_core", the_module, [] {
        Ref module = build_module();
        connect_support_module();
        return module;
    });
}
