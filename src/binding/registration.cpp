// Building a module at import: registration of objects, classes, functions and
// submodules.
#include "registration.hpp"

#include <cstdint>
#include <utility>

#include "guard.hpp"
#include "messages.hpp"
#include "ref.hpp"

namespace vesko::py {

// Builds a module at import from a table of entries. build_module walks the table and sends
// classes, functions and finished submodules through register_object, which appends the name to
// __all__ before binding the attribute, so table order becomes __all__ order. Failures travel as
// C++ exceptions while Ref members release what was built, until guarded in module_once turns them
// into a Python error. register_object owns its argument from the first statement, so a null
// object throws there and a later failure still drops the reference.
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

void add_function(PyObject* module, PyMethodDef* method) {
    Ref module_name = Ref::steal(PyObject_GetAttrString(module, "__name__"));
    // A null from PyCFunction_NewEx needs no check here, because register_object steals the result
    // and throws on null.
    register_object(module, method->ml_name, PyCFunction_NewEx(method, module, module_name.get()));
}

namespace {

void add_class(PyObject* module, PyTypeObject* type) {
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (!text) throw ErrorAlreadySet{};
    // register_object consumes a reference, so one is added for it to take. The text pointer lies
    // in a buffer owned by the name object, which must therefore live until the call returns.
    Py_INCREF(type);
    register_object(module, text, reinterpret_cast<PyObject*>(type));
}

void add_submodule(PyObject* module, Ref submodule) {
    Ref name = Ref::steal(PyObject_GetAttrString(submodule.get(), "__name__"));
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (!text) throw ErrorAlreadySet{};
    register_object(module, text, submodule.release());
}

}  // namespace

Ref build_module(PyModuleDef& definition, std::span<const RegistryEntry> entries) {
    Ref top = Ref::steal(PyModule_Create(&definition));
    PyObject* target = top.get();  // the module being filled
    // Owns the submodule between its start and end entries, while target only borrows it; an
    // exception in between frees it. There is one slot, so submodules cannot nest: a second start
    // before the end would drop the first.
    Ref submodule;
    for (const RegistryEntry& entry : entries) {
        switch (entry.kind) {
            case RegistryEntry::class_entry:
                add_class(target, entry.type());
                break;
            case RegistryEntry::function_entry:
                add_function(target, entry.method());
                break;
            case RegistryEntry::submodule_start:
                submodule = Ref::steal(PyModule_New(entry.name));
                target = submodule.get();
                break;
            case RegistryEntry::submodule_end:
                add_submodule(top.get(), std::move(submodule));
                // The move emptied submodule, so target has to go back to the top module before
                // the next entry.
                target = top.get();
                break;
        }
    }
    return top;
}

bool in_main_interpreter(const char* module_name) {
    std::int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
    // A negative id means the query failed with its error set, so nothing more is raised.
    if (interpreter < 0) return false;
    if (interpreter != 0) {
        raise_formatted(PyExc_ImportError, "%s does not support sub-interpreters", module_name);
        return false;
    }
    return true;
}

PyObject* module_once(const char* module_name, PyObject*& kept, Ref (*build)()) {
    if (!in_main_interpreter(module_name)) return nullptr;
    if (kept) {
        Py_INCREF(kept);
        return kept;
    }
    return guarded([&]() -> PyObject* {
        Ref module = build();
        // Assigned only once build has returned, so a failed build leaves kept null and the next
        // import tries again.
        kept = module.get();
        Py_INCREF(kept);  // kept for the life of the process
        return module.release();
    });
}

}  // namespace vesko::py
