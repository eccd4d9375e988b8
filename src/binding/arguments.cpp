// Argument binding and its messages, worded as CPython words them for a Python
// function; and the re-wrapping of a conversion's TypeError under the parameter name.
#include "arguments.hpp"

#include <algorithm>

#include "../runtime/errors.hpp"
#include "messages.hpp"

namespace vesko::py {

// Expects a Python error to be pending, as it is when convert_argument catches ErrorAlreadySet. An
// error that is not a TypeError stays untouched.
void prefix_type_error(const char* name) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    FetchedError failure;
    if (failure.type != PyExc_TypeError) {  // a subclass passes through unchanged
        failure.restore();
        return;
    }
    // PyException_GetCause returns a new reference or null. It is taken now because the
    // replacement exception starts without a cause.
    PyObject* cause = failure.value ? PyException_GetCause(failure.value) : nullptr;
    PyObject* text = exception_text(failure.value);
    if (!text) {
        Py_XDECREF(cause);
        return;
    }
    raise_formatted(PyExc_TypeError, "argument '%s': %U", name, text);
    Py_DECREF(text);
    // The new exception has to be fetched before the old cause can be attached, then restored to
    // be pending again. SetCause takes over the reference, so no DECREF follows.
    if (cause) {
        FetchedError raised;
        PyException_SetCause(raised.value, cause);  // steals
        raised.restore();
    }
}

namespace {

// Strips spaces but not tabs or newlines. The result is a view into the caller's text and must not
// outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// One name gives 'a', two give 'a' and 'b', three give 'a', 'b', and 'c'.
std::string quoted_list(const std::vector<std::string>& names) {
    std::string result;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) result += names.size() == 2 ? " and " : (k + 1 == names.size() ? ", and " : ", ");
        result += "'" + names[k] + "'";
    }
    return result;
}

[[noreturn]] void throw_binding_error(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw ErrorAlreadySet{};
}

}  // namespace

// "(index, scale=1.0)" yields the names index and scale, the defaults null and 1.0, and required =
// 1.
Signature parse_signature(std::string callable, std::string_view text_signature) {
    Signature signature;
    signature.callable = std::move(callable);
    std::size_t open = text_signature.find('(');
    // Takes the first closing parenthesis, and the loop splits at commas, so a default such as (1,
    // 2) cannot be written in a signature.
    std::size_t close = text_signature.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw vesko::InternalFault("malformed text signature: " + std::string(text_signature));
    std::string_view parameters = text_signature.substr(open + 1, close - open - 1);
    while (!parameters.empty()) {
        std::size_t comma = parameters.find(',');
        std::string_view parameter = trim(parameters.substr(0, comma));
        parameters = comma == std::string_view::npos ? std::string_view() : parameters.substr(comma + 1);
        // $self is skipped because the names cover just what the caller passes in args and kwargs.
        if (parameter.empty() || parameter == "$self") continue;
        std::size_t equals = parameter.find('=');
        signature.names.emplace_back(trim(parameter.substr(0, equals)));
        PyObject* default_value = nullptr;
        if (equals != std::string_view::npos) {
            // None, an int or a float, as text_signature.hpp checks the literal.
            std::string literal(trim(parameter.substr(equals + 1)));
            if (literal == "None") {
                Py_INCREF(Py_None);
                default_value = Py_None;
            } else if (literal.find('.') != std::string::npos) {
                // A decimal point is what marks a float: "1.0" comes here, while "1e5" would go to
                // the integer parser and fail.
                Ref text = Ref::steal(PyUnicode_FromString(literal.c_str()));
                default_value = PyFloat_FromString(text.get());
            } else {
                default_value = PyLong_FromString(literal.c_str(), nullptr, 10);
            }
            if (!default_value) throw ErrorAlreadySet{};
        } else {
            ++signature.required;
        }
        // Null is stored for a required parameter too, which keeps defaults and names in step by
        // index.
        signature.defaults.push_back(default_value);  // kept for the life of the process
    }
    return signature;
}

// bound and held must have room for one entry per parameter name. The entries of bound are
// borrowed references.
void bind_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** bound, Ref* held) {
    const std::size_t count = signature.names.size();
    const std::size_t given = args ? static_cast<std::size_t>(PyTuple_Size(args)) : 0;
    if (given > count) {
        std::string message = signature.callable + " takes ";
        // With one required parameter out of two, three positionals give "f() takes from 1 to 2
        // positional arguments but 3 were given".
        if (signature.required == count)
            message += std::to_string(count);
        else
            message += "from " + std::to_string(signature.required) + " to " + std::to_string(count);
        message += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
        throw_binding_error(message);
    }
    // Positionals need no entry in held: the args tuple keeps them alive.
    for (std::size_t k = 0; k < count; ++k) bound[k] = k < given ? PyTuple_GetItem(args, static_cast<Py_ssize_t>(k)) : nullptr;
    if (kwargs) {
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            if (!PyUnicode_Check(key)) throw_binding_error(signature.callable + " keywords must be strings");
            // Compared as code points and named in the message as the object
            // itself, so a keyword that UTF-8 cannot encode (a lone surrogate) is
            // refused like any other unknown keyword. Parameter names are ASCII.
            auto found = std::find_if(signature.names.begin(), signature.names.end(), [&](const std::string& name) {
                return PyUnicode_CompareWithASCIIString(key, name.c_str()) == 0;
            });
            if (found == signature.names.end()) {
                raise_formatted(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
                             signature.callable.c_str(), key);
                throw ErrorAlreadySet{};
            }
            std::size_t index = static_cast<std::size_t>(found - signature.names.begin());
            // A filled slot means the parameter was also passed by position, as in f(1, a=2) where
            // a comes first.
            if (bound[index])
                throw_binding_error(signature.callable + " got multiple values for argument '" + *found + "'");
            bound[index] = value;
            held[index] = Ref::borrow(value);
        }
    }
    // Defaults are filled in last, so they cannot be mistaken for a value the caller gave. The
    // missing names are gathered first and reported in a single message.
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < count; ++k) {
        if (bound[k]) continue;
        if (signature.defaults[k])
            bound[k] = signature.defaults[k];
        else
            missing.push_back(signature.names[k]);
    }
    if (!missing.empty())
        throw_binding_error(signature.callable + " missing " + std::to_string(missing.size()) +
                            " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                            quoted_list(missing));
}

}  // namespace vesko::py
