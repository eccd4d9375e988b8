// The module's entry point: builds vesko_core and its four submodules once per
// process and registers every class and function in the order of the registry.
#include "binding/registration.hpp"
#include "binding/registry.hpp"

namespace vesko::py {
namespace {

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "vesko_core",
    "",
    0,  // no per-module state; a size of 0 makes re-imports call the entry again
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

const RegistryEntry registry[] = {VESKO_REGISTRY_ENTRIES(VESKO_REGISTRY)};

PyObject* the_module = nullptr;

}  // namespace
}  // namespace vesko::py

// The module belongs to the main interpreter alone: no module is ever built
// inside a sub-interpreter.
PyMODINIT_FUNC PyInit_vesko_core() {
    using namespace vesko::py;
    return module_once("vesko_core", the_module, [] {
        Ref module = build_module(module_definition, registry);
        connect_support_module();
        return module;
    });
}
