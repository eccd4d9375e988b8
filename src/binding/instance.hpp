// Instances of the module's classes: a heap type per native record T, whose
// instances hold the record and a borrow state that refuses conflicting access
// during a call; and the conversion of a module class by value (a copy).
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "convert.hpp"
#include "python.hpp"

namespace vesko::py {

struct InstanceHeader {
    PyObject_HEAD
    std::int64_t borrow;  // 0 free, > 0 shared borrows, -1 exclusive
};

template <class T>
struct Instance {
    InstanceHeader header;
    T value;
};

void acquire_shared(InstanceHeader* header);
void acquire_exclusive(InstanceHeader* header);

class SharedBorrow {
public:
    explicit SharedBorrow(PyObject* self) : header_(reinterpret_cast<InstanceHeader*>(self)) {
        acquire_shared(header_);
    }
    SharedBorrow(SharedBorrow&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
    SharedBorrow& operator=(SharedBorrow&&) = delete;
    ~SharedBorrow() {
        if (header_) --header_->borrow;
    }

private:
    InstanceHeader* header_;
};

class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(PyObject* self) : header_(reinterpret_cast<InstanceHeader*>(self)) {
        acquire_exclusive(header_);
    }
    ~ExclusiveBorrow() { header_->borrow = 0; }
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;

private:
    InstanceHeader* header_;
};

// The type object of class T, created on first request. Each class defines it
// with VESKO_CLASS in its binding file.
template <class T>
PyTypeObject* class_type();

// Allocates an instance of `type` with a free borrow state; the caller
// constructs its record in place.
PyObject* allocate_instance(PyTypeObject* type);

template <class T>
PyObject* new_instance(T value) {
    PyObject* object = allocate_instance(class_type<T>());
    new (&reinterpret_cast<Instance<T>*>(object)->value) T(std::move(value));
    return object;
}

template <class T>
T& instance_value(PyObject* object) {
    return reinterpret_cast<Instance<T>*>(object)->value;
}

// Raises the type-mismatch error naming the class unless `object` is an instance of `type`.
void check_instance(PyObject* object, PyTypeObject* type);

// Whether native record T is a module class: the module's registry sets it for
// every class it lists (registry.hpp).
template <class T>
inline constexpr bool registered_class = false;

template <class T>
concept ModuleClass = registered_class<T>;

// A module class passed by value: the instance's fields are copied.

template <ModuleClass T>
struct Converter<T> {
    static T from_py(PyObject* object) {
        check_instance(object, class_type<T>());
        SharedBorrow borrow(object);
        return instance_value<T>(object);
    }
    static PyObject* to_py(const T& value) { return new_instance<T>(value); }
    static PyObject* to_py(T&& value) { return new_instance<T>(std::move(value)); }
};

}  // namespace vesko::py
