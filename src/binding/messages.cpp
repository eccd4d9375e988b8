// Message helpers: fetching and restoring the pending exception, and the raises
// that build a message.
#include "messages.hpp"

#include <cstdarg>

namespace vesko::py {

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

}  // namespace vesko::py
