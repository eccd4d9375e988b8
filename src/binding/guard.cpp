// Error translation: every C++ failure that leaves an entry becomes its Python
// exception here.
#include "guard.hpp"

#include <new>
#include <stdexcept>

#include "../runtime/errors.hpp"
#include "exception_classes.hpp"

namespace vesko::py {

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
