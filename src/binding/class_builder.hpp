// The class builder: the entries of a class (constructor, attribute getters and
// setters, methods, __repr__, deallocation), the declarative ClassBuilder that
// collects them with the class's pickled state, and VESKO_CLASS, which defines
// the class's type object in its subject's binding file. Every parameter list a
// class declares in text is checked against its native one by the compiler
// (text_signature.hpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "arguments.hpp"
#include "convert.hpp"
#include "function.hpp"
#include "guard.hpp"
#include "instance.hpp"
#include "pickling.hpp"
#include "python.hpp"
#include "ref.hpp"
#include "text_signature.hpp"

namespace vesko::py {

// Type-erased description of a class, turned into a heap type by create_class.
struct ClassDescription {
    std::string name;
    std::string doc;
    newfunc constructor = nullptr;
    destructor dealloc = nullptr;
    reprfunc repr = nullptr;
    richcmpfunc richcompare = nullptr;  // with hash: a value class; neither: identity
    hashfunc hash = nullptr;
    std::size_t instance_size = 0;
    std::vector<PyGetSetDef> getsets;
    std::vector<PyMethodDef> methods;
    std::string full_name;  // "builtins." + name, referenced by the type object
};

// Builds the heap type; on failure raises RuntimeError "An error occurred while
// initializing class <name>" whose __cause__ is the underlying error.
PyTypeObject* create_class(ClassDescription& description);

PyObject* no_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs);

template <class T>
void dealloc_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<Instance<T>*>(self)->value.~T();
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);
}

// Getter: a pointer to a data member, or a function taking const T&.
template <class T, auto Getter>
PyObject* get_attribute(PyObject* self, void*) noexcept {
    return guarded([&]() -> PyObject* {
        SharedBorrow borrow(self);
        CollectorPause pause;  // a getter only builds the new object
        return to_python(std::invoke(Getter, std::as_const(instance_value<T>(self))));
    });
}

template <class T, auto Member>
int set_attribute(PyObject* self, PyObject* value, void* closure) noexcept {
    if (!value) {
        PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
        return -1;
    }
    using Field = std::decay_t<decltype(std::declval<T&>().*Member)>;
    PyObject* result = guarded([&]() -> PyObject* {
        ExclusiveBorrow borrow(self);
        Field converted = convert_argument<Field>(value, static_cast<const char*>(closure));
        instance_value<T>(self).*Member = std::move(converted);
        return Py_None;
    });
    return result ? 0 : -1;
}

template <auto Fn>
struct MethodEntry;

template <class T, class R, class... Args, R (*Fn)(const T&, Args...)>
struct MethodEntry<Fn> {
    static constexpr std::size_t arity = sizeof...(Args);
    static inline std::string name;  // taken from the docstring's text signature
    static inline Signature signature;
    static PyObject* call(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            SharedBorrow borrow(self);
            auto native = bind_and_convert<Args...>(signature, args, kwargs);
            return call_and_convert<R>([&]() -> decltype(auto) {
                return std::apply([&](auto&&... a) -> decltype(auto) { return Fn(instance_value<T>(self), std::forward<decltype(a)>(a)...); },
                                  std::move(native));
            });
        });
    }
    // The entry of a method without parameters, which the interpreter calls
    // with none (it refuses arguments itself).
    static PyObject* call_noargs(PyObject* self, PyObject*) noexcept
        requires(arity == 0)
    {
        return guarded([&]() -> PyObject* {
            SharedBorrow borrow(self);
            return call_and_convert<R>([&]() -> decltype(auto) { return Fn(instance_value<T>(self)); });
        });
    }
};

template <auto Fn>
struct ConstructorEntry;

template <class T, class... Args, T (*Fn)(Args...)>
struct ConstructorEntry<Fn> {
    static constexpr std::size_t arity = sizeof...(Args);
    static inline Signature signature;
    static PyObject* call(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            auto native = bind_and_convert<Args...>(signature, args, kwargs);
            T value = std::apply(Fn, std::move(native));
            PyObject* object = allocate_instance(type);
            new (&instance_value<T>(object)) T(std::move(value));
            return object;
        });
    }
};

template <class T, auto Fn>
PyObject* repr_entry(PyObject* self) noexcept {
    return guarded([&]() -> PyObject* {
        SharedBorrow borrow(self);
        return Converter<std::string>::to_py(Fn(instance_value<T>(self)));
    });
}

// == and != of two instances of the class by `Equal`; any other comparison, or
// another type, is NotImplemented (so == falls back to identity).
template <class T, auto Equal>
PyObject* richcompare_entry(PyObject* self, PyObject* other, int op) noexcept {
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(other) != Py_TYPE(self)) {
        Py_INCREF(Py_NotImplemented);
        return Py_NotImplemented;
    }
    return guarded([&]() -> PyObject* {
        SharedBorrow mine(self), theirs(other);
        const bool equal = Equal(std::as_const(instance_value<T>(self)), std::as_const(instance_value<T>(other)));
        return PyBool_FromLong(equal == (op == Py_EQ));
    });
}

template <class T, auto Hash>
Py_hash_t hash_entry(PyObject* self) noexcept {
    Py_hash_t hash = -1;
    PyObject* done = guarded([&]() -> PyObject* {
        SharedBorrow borrow(self);
        hash = static_cast<Py_hash_t>(Hash(std::as_const(instance_value<T>(self))));
        return Py_None;  // borrowed: a marker of success, never handed out
    });
    if (!done) return -1;
    return hash == -1 ? -2 : hash;  // -1 is the interpreter's error value
}

template <class T, class... Fields>
T record_from_fields(Fields... fields) {
    return T{std::move(fields)...};
}

// Declarative description of a class; see VESKO_CLASS.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(const char* name) {
        description_.name = name;
        description_.constructor = &no_constructor;
        description_.dealloc = &dealloc_instance<T>;
        description_.instance_size = sizeof(Instance<T>);
    }

    // `Fn` builds the record from the converted arguments; `signature` is
    // "(a, b)", one name per parameter of `Fn`.
    template <auto Fn>
    ClassBuilder& constructor(ConstructorSignature<ConstructorEntry<Fn>::arity> signature) {
        ConstructorEntry<Fn>::signature = parse_signature(description_.name + ".__new__()", signature.text);
        description_.constructor = reinterpret_cast<newfunc>(&ConstructorEntry<Fn>::call);
        constructor_signature_ = signature.text;
        return *this;
    }

    // A plain record whose constructor arguments are its fields, in order:
    // `Fields` are their kinds, `signature` names them.
    template <class... Fields>
    ClassBuilder& constructor_from_fields(ConstructorSignature<sizeof...(Fields)> signature) {
        return constructor<&record_from_fields<T, Fields...>>(signature);
    }

    ClassBuilder& doc(const char* text) {
        class_doc_ = text;
        return *this;
    }

    template <auto Getter>
    ClassBuilder& readonly(const char* name, const char* doc = nullptr) {
        description_.getsets.push_back(PyGetSetDef{name, &get_attribute<T, Getter>, nullptr, doc, nullptr});
        return *this;
    }

    template <auto Member>
    ClassBuilder& readwrite(const char* name, const char* doc = nullptr) {
        description_.getsets.push_back(PyGetSetDef{name, &get_attribute<T, Member>, &set_attribute<T, Member>, doc,
                                            const_cast<char*>(name)});
        return *this;
    }

    // The record's state for pickling and copying: the fields named in `names`
    // ("(a, b)"), read by `Fields` (data members or functions of const T&), from
    // which the record is rebuilt field by field.
    template <auto... Fields>
    ClassBuilder& state(StateNames<sizeof...(Fields)> names) {
        return state_rebuilt_by<&record_from_fields<T, FieldKind<T, Fields>...>, Fields...>(names);
    }

    // As state(), for a record that `Rebuild` makes from the fields' values
    // (a record with derived fields, or one built by a kernel).
    template <auto Rebuild, auto... Fields>
    ClassBuilder& state_rebuilt_by(StateNames<sizeof...(Fields)> names) {
        using Restorer = StateRestorer<T, Rebuild>;
        static_assert(Restorer::arity == sizeof...(Fields), "one state field per parameter of the rebuild");
        Restorer::fields = parse_signature(description_.name + " state", names.text);
        state_support_ = StateSupport{&state_of<T, Fields...>, &Restorer::restore};
        return *this;
    }

    // `Fn` takes const T& and the converted arguments; `doc` starts with the
    // text-signature line "name($self, a)\n--\n\n", which names the method.
    template <auto Fn>
    ClassBuilder& method(MethodDoc<MethodEntry<Fn>::arity> doc) {
        using Entry = MethodEntry<Fn>;
        Entry::name = doc.name();
        if constexpr (Entry::arity == 0) {
            description_.methods.push_back(PyMethodDef{Entry::name.c_str(),
                                                       reinterpret_cast<PyCFunction>(&Entry::call_noargs),
                                                       METH_NOARGS, doc.text});
        } else {
            Entry::signature = parse_signature(description_.name + "." + Entry::name + "()", doc.text);
            description_.methods.push_back(
                PyMethodDef{Entry::name.c_str(),
                            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Entry::call)),
                            METH_VARARGS | METH_KEYWORDS, doc.text});
        }
        return *this;
    }

    // Equality by value, for an immutable record: `Equal(const T&, const T&)`
    // decides == and !=, and `Hash(const T&)` (a std::size_t that equal records
    // share) makes instances usable as dict keys. Without it a class compares
    // and hashes by identity.
    template <auto Equal, auto Hash>
    ClassBuilder& value_equality() {
        description_.richcompare = &richcompare_entry<T, Equal>;
        description_.hash = &hash_entry<T, Hash>;
        return *this;
    }

    template <auto Fn>
    ClassBuilder& repr() {
        description_.repr = &repr_entry<T, Fn>;
        return *this;
    }

    PyTypeObject* create() {
        if (constructor_signature_)
            description_.doc = description_.name + constructor_signature_ + "\n--\n\n" + class_doc_;
        else
            description_.doc = class_doc_;
        std::string name = description_.name;
        PyTypeObject* type = create_class(description_);
        if (type && state_support_.state) register_state_support(type, name, state_support_);
        return type;
    }

private:
    ClassDescription description_;
    StateSupport state_support_;
    const char* constructor_signature_ = nullptr;
    std::string class_doc_;
};

}  // namespace vesko::py

// Defines the type object of native record vesko::T as the module class named
// T, described by the builder calls that follow the name:
//   VESKO_CLASS(Record, .readonly<&Record::x>("x").state<&Record::x>("(x)"));
// The calls are compiled inside a function of namespace vesko::py, so the
// record and the binding file's helpers in namespace vesko need no
// qualification. The builder runs once, on the first request; a failed
// creation is retried.
#define VESKO_CLASS(T, ...)                                                                \
    static_assert(::vesko::py::registered_class<::vesko::T>,                               \
                  "the registry lists no class " #T);                                      \
    template <>                                                                            \
    PyTypeObject* ::vesko::py::class_type<::vesko::T>() {                                  \
        static PyTypeObject* type = nullptr;                                               \
        if (!type) type = ::vesko::py::ClassBuilder<::vesko::T>(#T) __VA_ARGS__.create(); \
        if (!type) ::vesko::py::throw_error_already_set();                                 \
        return type;                                                                       \
    }                                                                                      \
    static_assert(true, "a VESKO_CLASS statement ends with a semicolon")
