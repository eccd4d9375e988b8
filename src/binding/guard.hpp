// The guard of every entry the interpreter calls: C++ exceptions become Python
// exceptions in one place (guard.cpp).
#pragma once

#include "../runtime/interrupt.hpp"
#include "../runtime/thread_storage.hpp"
#include "python.hpp"
#include "ref.hpp"
#include "signal_check.hpp"

namespace vesko::py {

// Sets the Python exception for the exception being handled (call inside catch).
void translate_current_exception() noexcept;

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

}  // namespace vesko::py
