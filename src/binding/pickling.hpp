// Pickling state: what a class declares with .state<...>() becomes a state
// getter (the tuple of values the record is rebuilt from) and a restorer; the
// support module `_vesko_core` registers the picklers from them (pickling.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arguments.hpp"
#include "convert.hpp"
#include "instance.hpp"
#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// Pickling and copying: an instance's state is a tuple of the values its record
// is rebuilt from; `restore` rebuilds an instance from such a tuple. Both run
// inside the guard and throw on failure.
struct StateSupport {
    PyObject* (*state)(PyObject* self) = nullptr;
    PyObject* (*restore)(PyObject* state) = nullptr;
};

// Makes instances of `type` picklable under its class name `name`.
void register_state_support(PyTypeObject* type, const std::string& name, StateSupport support);

// Hands the state getter, the restorer and the classes to the support module
// `_vesko_core`, which registers the picklers under `module_name`, the module
// that a pickle imports to restore them; a failure leaves the module working
// without pickling. Called once the module is built.
void connect_support_module(const char* module_name);

// The native kind of a state field: what `Field` (a data member pointer or a
// function taking const T&) yields for a record.
template <class T, auto Field>
using FieldKind = std::decay_t<std::invoke_result_t<decltype(Field), const T&>>;

template <class T, auto... Fields>
PyObject* state_of(PyObject* self) {
    SharedBorrow borrow(self);
    const T& record = instance_value<T>(self);
    Ref tuple = Ref::steal(new_tuple(sizeof...(Fields)));
    [[maybe_unused]] std::size_t index = 0;  // a class without fields never reads it
    (tuple_set(tuple.get(), index++, to_python(std::invoke(Fields, record))), ...);
    return tuple.release();
}

template <class T, auto Rebuild>
struct StateRestorer;

// Converts the state's items by the kinds of `Rebuild`'s parameters, under the
// rules of arguments (a refused item names its field), and rebuilds the record.
template <class T, class... Args, T (*Rebuild)(Args...)>
struct StateRestorer<T, Rebuild> {
    static constexpr std::size_t arity = sizeof...(Args);
    static inline Signature fields;
    static PyObject* restore(PyObject* state) {
        check_tuple(state, sizeof...(Args));
        PyObject* items[sizeof...(Args) + 1];
        for (std::size_t k = 0; k < sizeof...(Args); ++k) items[k] = tuple_item(state, k);
        auto native = convert_arguments<Args...>(fields, items, std::index_sequence_for<Args...>{});
        return new_instance<T>(std::apply(Rebuild, std::move(native)));
    }
};

}  // namespace vesko::py
