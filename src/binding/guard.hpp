// The guard of every entry the interpreter calls: C++ exceptions become Python
// exceptions in one place (guard.cpp), and the pending-error helpers the other
// parts use to reword or chain an exception.
#pragma once

#include "../runtime/interrupt.hpp"
#include "../runtime/thread_storage.hpp"
#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// Sets the Python exception for the exception being handled (call inside catch).
void translate_current_exception() noexcept;

// The interrupt check of every entry: runs the interpreter's signal handlers
// (the interpreter runs them on the main thread only and does nothing on other
// threads) and asks the kernel to stop when a handler raised, its exception set.
InterruptCheck python_signal_check();

// Runs `body` (returning an owned PyObject*), turning any C++ exception into the
// matching Python exception. Every entry the interpreter calls goes through here,
// and makes the thread's exception state ready before anything can exhaust memory.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
    prepare_thread_storage();
    try {
        interrupt::Installed signals(python_signal_check());
        return body();
    } catch (...) {
        translate_current_exception();
        return nullptr;
    }
}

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
