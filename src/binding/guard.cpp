// Error translation: every C++ failure becomes its Python exception here, and
// the internal-error and SizeViolation classes are fetched here.
#include "guard.hpp"

#include <cstdarg>
#include <new>
#include <stdexcept>

#include "../runtime/errors.hpp"

namespace vesko::py {

void throw_error_already_set() {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    throw ErrorAlreadySet{};
}

PyObject* exception_text(PyObject* exception) {
    if (!exception) return PyUnicode_FromString("<no error>");
    PyObject* text = PyObject_Str(exception);
    // Null with MemoryError set when memory ran out: that is then the call's error.
    if (text || PyErr_ExceptionMatches(PyExc_MemoryError)) return text;
    PyErr_Clear();
    return PyUnicode_FromString("<unprintable error>");
}

void raise_formatted(PyObject* type, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PyObject* message = PyUnicode_FromFormatV(format, arguments);
    va_end(arguments);
    if (!message) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

FetchedError::FetchedError() {
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback && value) PyException_SetTraceback(value, traceback);
}

FetchedError::~FetchedError() {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

void FetchedError::restore() {
    PyErr_Restore(type, value, traceback);
    type = value = traceback = nullptr;
}

void raise_with_cause(PyObject* type, PyObject* message, PyObject* cause) {
    if (!message) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
    if (!cause) return;
    FetchedError raised;
    Py_INCREF(cause);
    PyException_SetCause(raised.value, cause);
    raised.restore();
}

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

bool python_signal_raised(void*) { return PyErr_CheckSignals() != 0; }

}  // namespace

InterruptCheck python_signal_check() { return InterruptCheck{&python_signal_raised, nullptr}; }

namespace {

// Sets the Python exception for the exception being handled; may itself throw
// (std::bad_alloc while building a message).
void translate_handled_exception() {
    try {
        throw;
    } catch (const ErrorAlreadySet&) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    } catch (const vesko::Interrupted&) {
        // The signal handler's exception (KeyboardInterrupt for Ctrl-C) is set.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "call interrupted without an exception set");
    } catch (const vesko::ValueError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const vesko::SizeViolation& e) {
        raise_size_violation(e.what());
    } catch (const vesko::OverflowError& e) {
        PyErr_SetString(PyExc_OverflowError, e.what());
    } catch (const vesko::MemoryError& e) {
        PyErr_SetString(PyExc_MemoryError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();
    } catch (const vesko::InternalFault& e) {
        raise_internal_error(e.what(), e.where.file_name(), e.where.line());
    } catch (const std::exception& e) {
        raise_internal_error(e.what(), nullptr, 0);
    } catch (...) {
        raise_internal_error(nullptr, nullptr, 0);
    }
}

}  // namespace

void translate_current_exception() noexcept {
    try {
        translate_handled_exception();
    } catch (...) {
        // Only memory can fail while a message is built.
        PyErr_NoMemory();
    }
}

}  // namespace vesko::py
