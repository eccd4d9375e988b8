// Argument binding: the parameters of a callable, parsed once from its
// text-signature line; positional and keyword arguments bound to them; their
// conversion in parameter order, a TypeError naming the parameter; and the
// kind that borrows a module-class instance for the call instead of copying it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "convert.hpp"
#include "instance.hpp"
#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// Parameters of one callable, parsed from its text-signature line.
struct Signature {
    std::string callable;              // "f()" or "Class.method()", used in messages
    std::vector<std::string> names;    // parameter names in order
    std::vector<PyObject*> defaults;   // default value per parameter, or nullptr
    std::size_t required = 0;
};

// `text_signature` is "name(a, b=3)\n--\n\n..." or "($self, a)" or "(a, b)".
Signature parse_signature(std::string callable, std::string_view text_signature);

// Binds positional and keyword arguments to the parameters; `bound` receives an
// object (the default where omitted) per parameter. Keyword values are also
// held in `held`, since code run during conversion could change the dict.
void bind_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** bound, Ref* held);

// Rewraps a pending TypeError as "argument '<name>': <message>".
void prefix_type_error(const char* name);

template <class T>
T convert_argument(PyObject* object, const std::string& name) {
    try {
        return Converter<T>::from_py(object);
    } catch (const ErrorAlreadySet&) {
        prefix_type_error(name.c_str());
        throw;
    }
}

template <class... Args, std::size_t... I>
std::tuple<std::decay_t<Args>...> convert_arguments(const Signature& signature, PyObject** bound,
                                                    std::index_sequence<I...>) {
    // Braced initialisation converts the parameters in order.
    return std::tuple<std::decay_t<Args>...>{
        convert_argument<std::decay_t<Args>>(bound[I], signature.names[I])...};
}

// Binds a call's arguments and converts them for parameters of the kinds
// `Args`. Keyword values are held until every conversion has run.
template <class... Args>
std::tuple<std::decay_t<Args>...> bind_and_convert(const Signature& signature, PyObject* args, PyObject* kwargs) {
    PyObject* bound[sizeof...(Args) + 1];
    Ref held[sizeof...(Args) + 1];
    bind_arguments(signature, args, kwargs, bound, held);
    return convert_arguments<Args...>(signature, bound, std::index_sequence_for<Args...>{});
}

// A module class passed by reference: the instance, held under a shared borrow
// for the length of the call.
template <class T>
class Borrowed {
public:
    explicit Borrowed(PyObject* object) : object_(Ref::borrow(object)), borrow_(object) {}
    const T& operator*() const { return instance_value<T>(object_.get()); }
    const T* operator->() const { return &instance_value<T>(object_.get()); }

private:
    Ref object_;
    SharedBorrow borrow_;
};

template <ModuleClass T>
struct Converter<Borrowed<T>> {
    static Borrowed<T> from_py(PyObject* object) {
        check_instance(object, class_type<T>());
        return Borrowed<T>(object);
    }
};

}  // namespace vesko::py
