// Ownership and references: the owned-reference wrapper, the C++ exception that
// carries an already-set Python error, and the collector pause of result building.
#pragma once

#include <utility>

#include "python.hpp"

namespace vesko::py {

// Thrown when a Python exception is already set and must propagate as is.
struct ErrorAlreadySet {};

// Throws ErrorAlreadySet, first setting SystemError when no error is pending.
[[noreturn]] void throw_error_already_set();

// Owned reference.
class Ref {
public:
    Ref() = default;
    static Ref steal(PyObject* object) {
        if (!object) throw_error_already_set();
        return Ref(object);
    }
    static Ref borrow(PyObject* object) {
        Py_XINCREF(object);
        return Ref(object);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(object_);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~Ref() { Py_XDECREF(object_); }
    PyObject* get() const { return object_; }
    PyObject* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit Ref(PyObject* object) : object_(object) {}
    PyObject* object_ = nullptr;
};

// Keeps the cyclic collector from running while a result is built. A result of
// millions of lists or dicts would otherwise set off a collection every few
// hundred containers, each traversing the growing result again. The caller's
// state is restored on every path; no Python code runs while it is held.
class CollectorPause {
public:
    CollectorPause() : was_enabled_(PyGC_Disable()) {}
    ~CollectorPause() {
        if (was_enabled_) PyGC_Enable();
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    int was_enabled_;
};

}  // namespace vesko::py
