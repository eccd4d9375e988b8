// Conversion of values: Converter<T>::from_py reads a Python object into a
// native T (throwing ErrorAlreadySet with the Python error set);
// Converter<T>::to_py builds a new Python object (throwing on failure). Numbers,
// text, sequences, tuples and maps live here; module classes in instance.hpp,
// and a subject's own records beside the subject (for example qubo_bind.hpp).
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../runtime/interrupt.hpp"
#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// "'<type qualname>' object cannot be converted to '<target>'" as TypeError.
[[noreturn]] void throw_type_mismatch(PyObject* object, const char* target);

template <class T, class Enable = void>
struct Converter;

template <class T>
PyObject* to_python(T&& value) {
    return Converter<std::decay_t<T>>::to_py(std::forward<T>(value));
}

// An unsigned 8-bit value, accepted as an integer in 0..255 (the kind that
// bits are passed as).
using Byte = std::uint8_t;

template <>
struct Converter<std::uint64_t> {
    static std::uint64_t from_py(PyObject* object);
    static PyObject* to_py(std::uint64_t value);
};
template <>
struct Converter<Byte> {
    static Byte from_py(PyObject* object);
    static PyObject* to_py(Byte value);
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
// An already-built Python object handed back as the result.
template <>
struct Converter<Ref> {
    static PyObject* to_py(Ref&& value) { return value.release(); }
};

// Building a large result polls for interrupts once per this many new objects
// (a few milliseconds of allocation), like the kernels do.
constexpr std::uint64_t result_objects_per_poll = std::uint64_t{1} << 15;

// What the objects a binding makes of a result take in memory (64-bit CPython,
// the collector's header and the allocator's rounding included), for the check
// before a result whose size the caller chooses: a list binding tells the
// kernel through its VectorStorage what each value will cost
// (runtime/result_storage.hpp). Kernels never see these.
namespace object_bytes {
inline constexpr std::uint64_t list_slot = 8;     // an item's place in a list
inline constexpr std::uint64_t list = 56;         // a list object, its items apart
inline constexpr std::uint64_t pair = 56;         // a 2-tuple with its two places
inline constexpr std::uint64_t float_value = 24;  // a float
inline constexpr std::uint64_t int_value = 32;    // an int beyond the shared small ones
inline constexpr std::uint64_t dict_entry = 80;   // a dict's entry and index, with its spare room
}  // namespace object_bytes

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

// Any allocator: a VectorStorage's values convert like any vector.
template <class T, class Allocator>
struct Converter<std::vector<T, Allocator>> {
    static std::vector<T, Allocator> from_py(PyObject* object) {
        SequenceReader reader(object);
        std::vector<T, Allocator> result;
        result.reserve(reader.capacity_hint());
        while (Ref item = reader.next()) result.push_back(Converter<T>::from_py(item.get()));
        return result;
    }
    static PyObject* to_py(const std::vector<T, Allocator>& values);
};

PyObject* new_list(std::size_t size);
void list_set(PyObject* list, std::size_t index, PyObject* item);  // steals item
PyObject* new_tuple(std::size_t size);
void tuple_set(PyObject* tuple, std::size_t index, PyObject* item);  // steals item

template <class T, class Allocator>
PyObject* Converter<std::vector<T, Allocator>>::to_py(const std::vector<T, Allocator>& values) {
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
    // An rvalue tuple hands its items over: a result made of Refs moves them in.
    template <class Tuple>
        requires std::same_as<std::remove_cvref_t<Tuple>, std::tuple<Ts...>>
    static PyObject* to_py(Tuple&& value) {
        return build(std::forward<Tuple>(value), std::index_sequence_for<Ts...>{});
    }
    template <class Tuple, std::size_t... I>
    static PyObject* build(Tuple&& value, std::index_sequence<I...>) {
        Ref tuple = Ref::steal(new_tuple(sizeof...(Ts)));
        (tuple_set(tuple.get(), I, Converter<std::decay_t<Ts>>::to_py(std::get<I>(std::forward<Tuple>(value)))), ...);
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
        for (const auto& [key, value] : values) {
            // Owned before the other is made: a failure making one must not leak the other.
            Ref py_key = Ref::steal(Converter<std::string>::to_py(key));
            Ref py_value = Ref::steal(Converter<V>::to_py(value));
            dict_set(dict.get(), py_key.release(), py_value.release());
        }
        return dict.release();
    }
};

}  // namespace vesko::py
