// Message helpers: the pending exception fetched and put back, an exception's
// text, and the raises that build a message (formatted, or with a __cause__),
// which the other parts use to reword or chain an exception.
#pragma once

#include "python.hpp"

namespace vesko::py {

// The pending exception, fetched and normalised; dropped unless restored.
struct FetchedError {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    FetchedError();
    ~FetchedError();
    FetchedError(const FetchedError&) = delete;
    FetchedError& operator=(const FetchedError&) = delete;
    void restore();
};

// str(exception) as a new str, kept as code points so that text UTF-8 cannot
// encode (lone surrogates) reaches the new message unchanged; null with
// MemoryError set when memory ran out, which is then the call's error.
PyObject* exception_text(PyObject* exception);

// PyErr_Format, except that a message that cannot be made leaves its
// MemoryError pending: PyErr_Format would raise `type` with no message instead.
void raise_formatted(PyObject* type, const char* format, ...);

// Raises `type(message)` (message a str, stolen; null when making it failed)
// with `cause` (borrowed, may be null) as __cause__.
void raise_with_cause(PyObject* type, PyObject* message, PyObject* cause);

}  // namespace vesko::py
