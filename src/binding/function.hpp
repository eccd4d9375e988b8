// Function entries: the C entry of a module function, which binds and converts
// the call's arguments, runs the kernel wrapper and converts its result, all
// inside the guard; and VESKO_FUNCTION, the one-statement declaration of a
// module function in a subject's binding file (of either module), whose text
// signature the compiler checks against the kernel wrapper's parameters.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arguments.hpp"
#include "convert.hpp"
#include "docstring.hpp"
#include "guard.hpp"
#include "python.hpp"
#include "ref.hpp"
#include "text_signature.hpp"

namespace vesko::py {

// Runs the kernel, then builds its result with the collector paused (a result
// the binding builds itself, returned as a Ref, pauses it there).
template <class R, class Call>
PyObject* call_and_convert(Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        Py_RETURN_NONE;
    } else {
        decltype(auto) value = call();
        CollectorPause pause;
        return to_python(std::forward<decltype(value)>(value));
    }
}

template <auto Fn>
struct FunctionEntry;

template <class R, class... Args, R (*Fn)(Args...)>
struct FunctionEntry<Fn> {
    static constexpr std::size_t arity = sizeof...(Args);
    static inline Signature signature;
    static PyObject* call(PyObject*, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            auto native = bind_and_convert<Args...>(signature, args, kwargs);
            return call_and_convert<R>([&]() -> decltype(auto) { return std::apply(Fn, std::move(native)); });
        });
    }
};

// The method definition of the module function `name`, bound to the kernel
// wrapper `Fn`. The parameter names come from the docstring's text-signature
// line, which lists as many parameters as `Fn` takes.
template <auto Fn>
PyMethodDef* function(const char* name, FunctionDoc<FunctionEntry<Fn>::arity> doc) {
    static PyMethodDef method{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&FunctionEntry<Fn>::call)),
                              METH_VARARGS | METH_KEYWORDS, doc.text};
    FunctionEntry<Fn>::signature = parse_signature(std::string(name) + "()", doc.text);
    return &method;
}

}  // namespace vesko::py

// Defines the module function `name`, listed in the registry of the module
// whose binding file this is (binding/registry.hpp for vesko_core,
// arrays/registry.hpp for vesko_core_arrays), whose arguments are converted for
// `Fn`, a plain function. `doc` is a string literal or a docstring assembled by
// docstring_with; it starts with the text-signature line "name(a, b)", which
// must name the function and list Fn's parameters.
#define VESKO_FUNCTION(name, Fn, doc)                                                            \
    PyMethodDef* ::vesko::py::functions::name() {                                                \
        static constexpr auto text = ::vesko::py::docstring(doc);                                \
        static_assert(::vesko::py::text_signature_names(text.view(), #name),                     \
                      "the docstring of " #name " does not start with the text signature " #name \
                      "(...)");                                                                  \
        return ::vesko::py::function<Fn>(#name, text);                                           \
    }
