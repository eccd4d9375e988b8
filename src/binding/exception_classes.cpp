// Fetching the module's own exception classes, and raising them.
#include "exception_classes.hpp"

#include "messages.hpp"
#include "python.hpp"

namespace vesko::py {

namespace {

// The class defined by the support module `_vesko_core`, whose qualified name
// resolves in any process, so that the exception pickles (a worker's fault
// reaches its parent); null with no error set when that module cannot supply
// it, and null with MemoryError set when memory ran out while it was fetched
// (the module may well supply it on the next fault).
PyObject* support_internal_error_class() {
    PyObject* module = PyImport_ImportModule("_vesko_core");
    PyObject* candidate = module ? PyObject_GetAttrString(module, "InternalError") : nullptr;
    Py_XDECREF(module);
    if (candidate && PyType_Check(candidate) && PyObject_IsSubclass(candidate, PyExc_BaseException) == 1)
        return candidate;
    Py_XDECREF(candidate);
    if (!PyErr_ExceptionMatches(PyExc_MemoryError)) PyErr_Clear();
    return nullptr;
}

// Fetched (or, failing that, made here) on the first fault and kept for the
// rest of the process; null with the error set when memory ran out, so that a
// later fault fetches it again.
PyObject* internal_error_class() {
    static PyObject* type = nullptr;
    if (!type) type = support_internal_error_class();
    if (!type && !PyErr_Occurred())
        type = PyErr_NewExceptionWithDoc(
            "vesko_core.InternalError",
            "An internal fault of a native kernel (a broken invariant or an index out of range).\n\n"
            "Derives directly from BaseException, so that `except Exception` does not swallow it.",
            PyExc_BaseException, nullptr);
    return type;
}

}  // namespace

void raise_internal_error(const char* message, const char* file, unsigned line) {
    const char* text = message && *message ? message : "internal fault without a message";
    if (file)
        PySys_FormatStderr("vesko_core: internal fault at %s:%u: %s\n", file, line, text);
    else
        PySys_FormatStderr("vesko_core: internal fault: %s\n", text);
    PyObject* type = internal_error_class();
    if (!type) return;  // the creation error is already set
    PyErr_SetString(type, text);
}

void raise_size_violation(const char* message) {
    static PyObject* size_violation = nullptr;
    if (!size_violation) {
        PyObject* module = PyImport_ImportModule("vesko.exceptions");
        PyObject* candidate = module ? PyObject_GetAttrString(module, "SizeViolation") : nullptr;
        Py_XDECREF(module);
        if (candidate && !PyType_Check(candidate)) {
            Py_DECREF(candidate);
            candidate = nullptr;
            PyErr_SetString(PyExc_TypeError, "vesko.exceptions.SizeViolation is not a class");
        }
        // Running out of memory is the call's MemoryError, not a failure to
        // import; nothing is stored, so the next violation fetches the class.
        if (!candidate && PyErr_ExceptionMatches(PyExc_MemoryError)) return;
        if (!candidate) {
            FetchedError failure;
            PyObject* text = exception_text(failure.value);
            raise_with_cause(PyExc_ImportError,
                             text ? PyUnicode_FromFormat("failed to import exception vesko.exceptions.SizeViolation: %U",
                                                         text)
                                  : nullptr,
                             failure.value);
            Py_XDECREF(text);
            return;
        }
        size_violation = candidate;
    }
    int derives = PyObject_IsSubclass(size_violation, PyExc_BaseException);
    if (derives < 0) return;
    if (!derives) {
        PyErr_SetString(PyExc_TypeError, "exceptions must derive from BaseException");
        return;
    }
    PyObject* text = PyUnicode_FromString(message);
    if (!text) return;
    PyErr_SetObject(size_violation, text);
    Py_DECREF(text);
}

}  // namespace vesko::py
