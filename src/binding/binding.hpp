// The binding layer: argument binding, conversions and class machinery between
// the interpreter and the kernels. Bindings declare a function or class in a few
// lines; everything that talks to the C API lives here and in binding.cpp.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../errors.hpp"
#include "../interrupt.hpp"
#include "../qubo.hpp"
#include "../thread_storage.hpp"
#include "python.hpp"

namespace vesko::py {

// ---------------------------------------------------------------------------
// Error plumbing

// Thrown when a Python exception is already set and must propagate as is.
struct ErrorAlreadySet {};

[[noreturn]] void throw_error_already_set();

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

// "'<type qualname>' object cannot be converted to '<target>'" as TypeError.
[[noreturn]] void throw_type_mismatch(PyObject* object, const char* target);

// ---------------------------------------------------------------------------
// Conversions. Converter<T>::from_py reads a Python object into a native T
// (throwing ErrorAlreadySet with the Python error set); Converter<T>::to_py
// builds a new Python object (throwing on failure).

template <class T, class Enable = void>
struct Converter;

// An unsigned 8-bit value accepted as an integer in 0..255.
using Bit = std::uint8_t;

template <>
struct Converter<std::uint64_t> {
    static std::uint64_t from_py(PyObject* object);
    static PyObject* to_py(std::uint64_t value);
};
template <>
struct Converter<Bit> {
    static Bit from_py(PyObject* object);
    static PyObject* to_py(Bit value);
};
template <>
struct Converter<double> {
    static double from_py(PyObject* object);
    static PyObject* to_py(double value);
};
template <>
struct Converter<std::string> {
    static std::string from_py(PyObject* object);
    static PyObject* to_py(std::string_view value);
};
// Result-only integer kinds.
template <>
struct Converter<std::int64_t> {
    static PyObject* to_py(std::int64_t value);
};
template <>
struct Converter<int> {
    static PyObject* to_py(int value) { return Converter<std::int64_t>::to_py(value); }
};
template <>
struct Converter<std::uint32_t> {
    static PyObject* to_py(std::uint32_t value) { return Converter<std::uint64_t>::to_py(value); }
};
template <>
struct Converter<bool> {
    static PyObject* to_py(bool value) { return Converter<std::uint64_t>::to_py(value ? 1 : 0); }
};
// An already-built Python object handed back as the result.
template <>
struct Converter<Ref> {
    static PyObject* to_py(Ref&& value) { return value.release(); }
};

// Building a large result polls for interrupts once per this many new objects
// (a few milliseconds of allocation), like the kernels do.
constexpr std::uint64_t result_objects_per_poll = std::uint64_t{1} << 15;

// Sequence reading: refuses str and non-sequences, then iterates the object,
// using its reported length only as a bounded capacity hint.
class SequenceReader {
public:
    explicit SequenceReader(PyObject* object);
    std::size_t capacity_hint() const { return hint_; }
    // Next item (new reference) or an empty Ref at the end.
    Ref next();

private:
    PyObject* object_;
    Ref iterator_;
    Py_ssize_t list_position_ = 0;
    bool is_list_ = false;
    std::size_t hint_ = 0;
};

template <class T>
struct Converter<std::vector<T>> {
    static std::vector<T> from_py(PyObject* object) {
        SequenceReader reader(object);
        std::vector<T> result;
        result.reserve(reader.capacity_hint());
        while (Ref item = reader.next()) result.push_back(Converter<T>::from_py(item.get()));
        return result;
    }
    static PyObject* to_py(const std::vector<T>& values);
};

PyObject* new_list(std::size_t size);
void list_set(PyObject* list, std::size_t index, PyObject* item);  // steals item
PyObject* new_tuple(std::size_t size);
void tuple_set(PyObject* tuple, std::size_t index, PyObject* item);  // steals item

template <class T>
PyObject* Converter<std::vector<T>>::to_py(const std::vector<T>& values) {
    Ref list = Ref::steal(new_list(values.size()));
    InterruptPoints points(result_objects_per_poll);
    for (std::size_t k = 0; k < values.size(); ++k) {
        list_set(list.get(), k, Converter<T>::to_py(values[k]));
        points.add(1);
    }
    return list.release();
}

// A 2-tuple of two objects that can never be part of a reference cycle (numbers,
// str): steals both and untracks the tuple from the cycle collector, as the
// collector itself would on its first pass, so that building millions of them
// does not make it traverse them again and again.
PyObject* new_atomic_pair(PyObject* first, PyObject* second);

// A list of `count` (real, imag) float tuples from interleaved parts
// re0, im0, re1, im1, ...: built directly, one pass, for large statevectors.
PyObject* complex_pairs_to_list(const double* parts, std::size_t count);

// Checks the object is a tuple of exactly `length` items.
void check_tuple(PyObject* object, std::size_t length);
PyObject* tuple_item(PyObject* tuple, std::size_t index);  // borrowed

template <class... Ts>
struct Converter<std::tuple<Ts...>> {
    static std::tuple<Ts...> from_py(PyObject* object) {
        check_tuple(object, sizeof...(Ts));
        return read(object, std::index_sequence_for<Ts...>{});
    }
    template <std::size_t... I>
    static std::tuple<Ts...> read(PyObject* object, std::index_sequence<I...>) {
        // Braced initialisation converts the items left to right.
        return std::tuple<Ts...>{Converter<Ts>::from_py(tuple_item(object, I))...};
    }
    static PyObject* to_py(const std::tuple<Ts...>& value) {
        return build(value, std::index_sequence_for<Ts...>{});
    }
    template <std::size_t... I>
    static PyObject* build(const std::tuple<Ts...>& value, std::index_sequence<I...>) {
        Ref tuple = Ref::steal(new_tuple(sizeof...(Ts)));
        (tuple_set(tuple.get(), I, Converter<std::decay_t<Ts>>::to_py(std::get<I>(value))), ...);
        return tuple.release();
    }
};

template <class A, class B>
struct Converter<std::pair<A, B>> {
    static std::pair<A, B> from_py(PyObject* object) {
        auto [a, b] = Converter<std::tuple<A, B>>::from_py(object);
        return {std::move(a), std::move(b)};
    }
    static PyObject* to_py(const std::pair<A, B>& value) {
        Ref tuple = Ref::steal(new_tuple(2));
        tuple_set(tuple.get(), 0, Converter<A>::to_py(value.first));
        tuple_set(tuple.get(), 1, Converter<B>::to_py(value.second));
        return tuple.release();
    }
};

// Dict reading: visits entries in iteration order; a dict that changes while it
// is read (its size, or its keys, even when one replaces another) is an
// internal fault.
class DictReader {
public:
    explicit DictReader(PyObject* object);
    std::size_t size() const { return size_; }
    // Calls visit(key, value) for each entry; both are borrowed for the call.
    template <class Visit>
    void for_each(Visit&& visit) {
        for (std::size_t k = 0; k < size_; ++k) {
            Ref pair = item(k);
            visit(tuple_item(pair.get(), 0), tuple_item(pair.get(), 1));
            check_unchanged(tuple_item(pair.get(), 0));
        }
        check_keys_unchanged();
    }

private:
    Ref item(std::size_t index);
    void check_unchanged(PyObject* key);
    void check_keys_unchanged();
    PyObject* dict_;
    Ref items_;
    std::size_t size_ = 0;
};

PyObject* new_dict();
void dict_set(PyObject* dict, PyObject* key, PyObject* value);  // steals both

template <class V>
struct Converter<std::unordered_map<std::string, V>> {
    static std::unordered_map<std::string, V> from_py(PyObject* object) {
        DictReader reader(object);
        std::unordered_map<std::string, V> result;
        result.reserve(reader.size());
        reader.for_each([&](PyObject* key, PyObject* value) {
            std::string native_key = Converter<std::string>::from_py(key);
            result.insert_or_assign(std::move(native_key), Converter<V>::from_py(value));
        });
        return result;
    }
    static PyObject* to_py(const std::unordered_map<std::string, V>& values) {
        Ref dict = Ref::steal(new_dict());
        for (const auto& [key, value] : values)
            dict_set(dict.get(), Converter<std::string>::to_py(key), Converter<V>::to_py(value));
        return dict.release();
    }
};

// A QUBO term ((i, j), w): a 2-tuple whose first item is a 2-tuple of indices.
template <>
struct Converter<QuboTerm> {
    static QuboTerm from_py(PyObject* object) {
        auto [ij, w] = Converter<std::tuple<std::tuple<std::uint64_t, std::uint64_t>, double>>::from_py(object);
        return QuboTerm{std::get<0>(ij), std::get<1>(ij), w};
    }
    static PyObject* to_py(const QuboTerm& term) {
        return Converter<std::tuple<std::tuple<std::uint64_t, std::uint64_t>, double>>::to_py(
            {{term.i, term.j}, term.w});
    }
};

// ---------------------------------------------------------------------------
// Argument binding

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

template <class T>
PyObject* to_python(T&& value) {
    return Converter<std::decay_t<T>>::to_py(std::forward<T>(value));
}

template <class... Args, std::size_t... I>
std::tuple<std::decay_t<Args>...> convert_arguments(const Signature& signature, PyObject** bound,
                                                    std::index_sequence<I...>) {
    // Braced initialisation converts the parameters in order.
    return std::tuple<std::decay_t<Args>...>{
        convert_argument<std::decay_t<Args>>(bound[I], signature.names[I])...};
}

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

// ---------------------------------------------------------------------------
// Module functions

template <auto Fn>
struct FunctionEntry;

template <class R, class... Args, R (*Fn)(Args...)>
struct FunctionEntry<Fn> {
    static inline Signature signature;
    static PyObject* call(PyObject*, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            PyObject* bound[sizeof...(Args) + 1];
            Ref held[sizeof...(Args) + 1];
            bind_arguments(signature, args, kwargs, bound, held);
            auto native = convert_arguments<Args...>(signature, bound, std::index_sequence_for<Args...>{});
            return call_and_convert<R>([&]() -> decltype(auto) { return std::apply(Fn, std::move(native)); });
        });
    }
};

// Declares a module function bound to the kernel wrapper `Fn`. The parameter
// names come from the docstring's text-signature line.
template <auto Fn>
PyMethodDef* function(const char* name, const char* doc) {
    static PyMethodDef method{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&FunctionEntry<Fn>::call)),
                              METH_VARARGS | METH_KEYWORDS, doc};
    FunctionEntry<Fn>::signature = parse_signature(std::string(name) + "()", doc);
    return &method;
}

// ---------------------------------------------------------------------------
// Classes: a heap type per native record T. Instances hold the record and a
// borrow state that refuses conflicting access during a call.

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

// Allocates an instance of `type` holding `value`.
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

// A module class passed by value: an instance whose fields are copied.
template <class T>
concept ModuleClass = requires { class_type<T>; } && std::is_class_v<T> && requires(T t) {
    typename T::is_module_class;
};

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

// Pickling and copying: an instance's state is a tuple of the values its record
// is rebuilt from; `restore` rebuilds an instance from such a tuple. Both run
// inside the guard and throw on failure. See pickling.cpp.
struct StateSupport {
    PyObject* (*state)(PyObject* self) = nullptr;
    PyObject* (*restore)(PyObject* state) = nullptr;
};

// Makes instances of `type` picklable under its class name `name`.
void register_state_support(PyTypeObject* type, const std::string& name, StateSupport support);

// Hands the state getter, the restorer and the classes to the support module
// `_vesko_core`, which registers the picklers; a failure leaves the module
// working without pickling. Called once the module is built.
void connect_support_module();

// The native kind of a state field: what `Field` (a data member pointer or a
// function taking const T&) yields for a record.
template <class T, auto Field>
using FieldKind = std::decay_t<std::invoke_result_t<decltype(Field), const T&>>;

template <class T, auto... Fields>
PyObject* state_of(PyObject* self) {
    SharedBorrow borrow(self);
    const T& record = instance_value<T>(self);
    Ref tuple = Ref::steal(new_tuple(sizeof...(Fields)));
    std::size_t index = 0;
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

// Type-erased description of a class, turned into a heap type by create_class.
struct ClassDescription {
    std::string name;
    std::string doc;
    newfunc constructor = nullptr;
    destructor dealloc = nullptr;
    reprfunc repr = nullptr;
    std::size_t instance_size = 0;
    std::vector<PyGetSetDef> getsets;
    std::vector<PyMethodDef> methods;
    std::string full_name;  // "builtins." + name, referenced by the type object
};

// Builds the heap type; on failure raises RuntimeError "An error occurred while
// initializing class <name>" whose __cause__ is the underlying error.
PyTypeObject* create_class(ClassDescription& description);

PyObject* no_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs);
[[noreturn]] void throw_cannot_delete_attribute();
const char* leak_string(std::string text);

template <class T>
void dealloc_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<Instance<T>*>(self)->value.~T();
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    Py_DECREF(type);
}

template <class T>
struct AttributeInfo {
    const char* name;
};

template <auto Getter>
struct AttributeEntry;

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
    static inline Signature signature;
    static PyObject* call(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            SharedBorrow borrow(self);
            PyObject* bound[sizeof...(Args) + 1];
            Ref held[sizeof...(Args) + 1];
            bind_arguments(signature, args, kwargs, bound, held);
            auto native = convert_arguments<Args...>(signature, bound, std::index_sequence_for<Args...>{});
            return call_and_convert<R>([&]() -> decltype(auto) {
                return std::apply([&](auto&&... a) -> decltype(auto) { return Fn(instance_value<T>(self), std::forward<decltype(a)>(a)...); },
                                  std::move(native));
            });
        });
    }
    // Only registered for methods without parameters; instantiated for all.
    static PyObject* call_noargs(PyObject* self, PyObject*) noexcept {
        if constexpr (sizeof...(Args) == 0) {
            return guarded([&]() -> PyObject* {
                SharedBorrow borrow(self);
                return call_and_convert<R>([&]() -> decltype(auto) { return Fn(instance_value<T>(self)); });
            });
        } else {
            PyErr_SetString(PyExc_SystemError, "method registered without its parameters");
            return nullptr;
        }
    }
};

template <auto Fn>
struct ConstructorEntry;

template <class T, class... Args, T (*Fn)(Args...)>
struct ConstructorEntry<Fn> {
    static inline Signature signature;
    static PyObject* call(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
        return guarded([&]() -> PyObject* {
            PyObject* bound[sizeof...(Args) + 1];
            Ref held[sizeof...(Args) + 1];
            bind_arguments(signature, args, kwargs, bound, held);
            auto native = convert_arguments<Args...>(signature, bound, std::index_sequence_for<Args...>{});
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

    // `Fn` builds the record from the converted arguments; `signature` is "(a, b)".
    template <auto Fn>
    ClassBuilder& constructor(const char* signature) {
        ConstructorEntry<Fn>::signature = parse_signature(description_.name + ".__new__()", signature);
        description_.constructor = reinterpret_cast<newfunc>(&ConstructorEntry<Fn>::call);
        constructor_signature_ = signature;
        return *this;
    }

    // A plain record whose constructor arguments are its fields, in order:
    // `Fields` are their kinds, `signature` names them.
    template <class... Fields>
    ClassBuilder& constructor_from_fields(const char* signature) {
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
    ClassBuilder& state(const char* names) {
        return state_rebuilt_by<&record_from_fields<T, FieldKind<T, Fields>...>, Fields...>(names);
    }

    // As state(), for a record that `Rebuild` makes from the fields' values
    // (a record with derived fields, or one built by a kernel).
    template <auto Rebuild, auto... Fields>
    ClassBuilder& state_rebuilt_by(const char* names) {
        using Restorer = StateRestorer<T, Rebuild>;
        static_assert(Restorer::arity == sizeof...(Fields), "one state field per parameter of the rebuild");
        Restorer::fields = parse_signature(description_.name + " state", names);
        if (Restorer::fields.names.size() != sizeof...(Fields))
            throw vesko::InternalFault("state of " + description_.name + " names " +
                                       std::to_string(Restorer::fields.names.size()) + " fields but reads " +
                                       std::to_string(sizeof...(Fields)));
        state_support_ = StateSupport{&state_of<T, Fields...>, &Restorer::restore};
        return *this;
    }

    // `Fn` takes const T& and the converted arguments; `doc` starts with the
    // text-signature line "name($self, a)\n--\n\n".
    template <auto Fn>
    ClassBuilder& method(const char* name, const char* doc) {
        using Entry = MethodEntry<Fn>;
        Entry::signature = parse_signature(description_.name + "." + name + "()", doc);
        if (Entry::signature.names.empty() && std::string_view(doc).find("($self)") != std::string_view::npos)
            description_.methods.push_back(PyMethodDef{name, reinterpret_cast<PyCFunction>(&Entry::call_noargs),
                                                METH_NOARGS, doc});
        else
            description_.methods.push_back(
                PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Entry::call)),
                            METH_VARARGS | METH_KEYWORDS, doc});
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

// Defines the type object of native record T as a module class:
//   VESKO_CLASS(Record) { return ClassBuilder<Record>("Record").readonly<&Record::x>("x"); }
// The builder runs once, on the first request; a failed creation is retried.
#define VESKO_CLASS(T)                                                     \
    static ::vesko::py::ClassBuilder<T> describe_##T();                  \
    template <>                                                            \
    PyTypeObject* ::vesko::py::class_type<T>() {                           \
        static PyTypeObject* type = nullptr;                               \
        if (!type) type = describe_##T().create();                         \
        if (!type) ::vesko::py::throw_error_already_set();                 \
        return type;                                                       \
    }                                                                      \
    static ::vesko::py::ClassBuilder<T> describe_##T()
