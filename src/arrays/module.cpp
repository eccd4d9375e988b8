// The array module's entry point: connects numpy, then builds vesko_core_arrays
// once per process and registers its functions in the order of its registry.
#include "../binding/registration.hpp"
#include "registry.hpp"

namespace vesko::py {
namespace {

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "vesko_core_arrays",
    "vesko_core's large results as numpy arrays.\n\n"
    "The same kernels as vesko_core, taking the same arguments with the same checks and\n"
    "errors, returning numpy arrays whose values equal numpy.array(vesko_core.<same>(...))\n"
    "bit for bit, plus qubo_energies, the energy of every basis state of a QUBO. Each\n"
    "result is written by the kernel straight into the array's storage. Needs numpy.",
    0,  // no per-module state; a size of 0 makes re-imports call the entry again
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

const RegistryEntry registry[] = {VESKO_REGISTRY_ENTRIES(VESKO_ARRAYS_REGISTRY)};

PyObject* the_module = nullptr;

}  // namespace
}  // namespace vesko::py

// Like vesko_core, the module belongs to the main interpreter alone.
PyMODINIT_FUNC PyInit_vesko_core_arrays() {
    using namespace vesko::py;
    return module_once("vesko_core_arrays", the_module, [] {
        numpy::connect();
        return build_module(module_definition, registry);
    });
}
