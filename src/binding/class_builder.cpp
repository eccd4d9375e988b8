// The class builder's non-template half: the heap type made from a class
// description, and the constructor of a class that has none.
#include "class_builder.hpp"

#include <memory>

#include "messages.hpp"

namespace vesko::py {

PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
    if (!name) return nullptr;
    raise_formatted(PyExc_TypeError, "No constructor defined for %U", name);
    Py_DECREF(name);
    return nullptr;
}

PyTypeObject* create_class(ClassDescription& description) {
    // A type object keeps pointers into its description (name, attribute and
    // method tables) for the life of the process, so a created class keeps it
    // too. A failed creation has already destroyed its half-made type (no Python
    // code runs in between to take a reference), so its description goes with it.
    auto kept = std::make_unique<ClassDescription>(std::move(description));
    kept->full_name = "builtins." + kept->name;
    std::vector<PyType_Slot> slots;
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(kept->dealloc)});
    slots.push_back({Py_tp_new, reinterpret_cast<void*>(kept->constructor)});
    if (!kept->doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(kept->doc.c_str())});
    if (kept->repr) slots.push_back({Py_tp_repr, reinterpret_cast<void*>(kept->repr)});
    if (kept->richcompare) {
        slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(kept->richcompare)});
        slots.push_back({Py_tp_hash, reinterpret_cast<void*>(kept->hash)});
    }
    if (!kept->getsets.empty()) {
        kept->getsets.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
        slots.push_back({Py_tp_getset, kept->getsets.data()});
    }
    if (!kept->methods.empty()) {
        kept->methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
        slots.push_back({Py_tp_methods, kept->methods.data()});
    }
    slots.push_back({0, nullptr});
    PyType_Spec type_spec{kept->full_name.c_str(), static_cast<int>(kept->instance_size), 0,
                          Py_TPFLAGS_DEFAULT, slots.data()};
    PyObject* type = PyType_FromSpec(&type_spec);
    if (!type) {
        FetchedError failure;
        raise_with_cause(PyExc_RuntimeError,
                         PyUnicode_FromFormat("An error occurred while initializing class %s", kept->name.c_str()),
                         failure.value);
        return nullptr;
    }
    kept.release();  // owned by the type from here on
    return reinterpret_cast<PyTypeObject*>(type);
}

}  // namespace vesko::py
