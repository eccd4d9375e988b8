// Instances of the module's classes: allocation, borrow state and the type check.
#include "instance.hpp"

namespace vesko::py {

void acquire_shared(InstanceHeader* header) {
    // Throws before the count changes, so a SharedBorrow that fails to construct has nothing to
    // undo; two readers take it from 0 to 2.
    if (header->borrow < 0) {
        PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
        throw ErrorAlreadySet{};
    }
    ++header->borrow;
}

void acquire_exclusive(InstanceHeader* header) {
    // Both 1 (a reader) and -1 (another exclusive borrow) refuse here.
    if (header->borrow != 0) {
        PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
        throw ErrorAlreadySet{};
    }
    header->borrow = -1;
}

PyObject* allocate_instance(PyTypeObject* type) {
    // The limited API hides the type object's fields, so tp_alloc is read through its slot.
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* object = alloc(type, 0);
    if (!object) throw ErrorAlreadySet{};
    reinterpret_cast<InstanceHeader*>(object)->borrow = 0;
    return object;
}

void check_instance(PyObject* object, PyTypeObject* type) {
    if (Py_TYPE(object) == type || PyObject_TypeCheck(object, type)) return;
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__");
    if (!name) throw ErrorAlreadySet{};
    // Holds the name while the message is built, since `data` points into UTF-8 cached inside that
    // str.
    Ref owned = Ref::steal(name);
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(name, &size);
    if (!data) throw ErrorAlreadySet{};
    throw_type_mismatch(object, data);
}

}  // namespace vesko::py
