// numpy as the array module reaches it through the stable ABI of 3.10, which
// has no buffer protocol and no numpy C API: a result is a bytearray whose
// storage the kernel fills in place, and numpy.frombuffer then wraps that
// storage without copying it; an array argument is copied out of numpy's
// storage as the bytes of its float64 values, never read value by value. The numpy
// functions and the dtypes are fetched once, when the module is imported, and
// kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../binding/convert.hpp"
#include "../binding/python.hpp"
#include "../binding/ref.hpp"

namespace vesko::py::numpy {

// Imports numpy and keeps what the results need. When numpy cannot be
// imported: ImportError saying that the module needs numpy and how to install
// it, the import's own error as its cause.
void connect();

enum class Element { uint8, int64, float64, complex128 };

// The storage of a new bytearray (held in `bytes`) for `count` values of
// `value_size` bytes each, after the memory check whose MemoryError names `what`.
void* new_storage(Ref& bytes, std::size_t count, std::size_t value_size, const char* what);
// numpy.frombuffer(bytes, dtype of element), optionally reshaped to (rows, columns).
Ref wrap_storage(PyObject* bytes, Element element);
Ref wrap_storage(PyObject* bytes, Element element, std::size_t rows, std::size_t columns);

// One result array: nothing until the kernel (or the binding) asks for room,
// then a bytearray of that size, handed out as storage of T; at the end the
// numpy array over it. Usable as a ResultStorage<T>.
template <class T>
class ResultArray {
public:
    ResultArray(Element element, const char* what) : element_(element), what_(what) {}

    // Room for `count` values of T (uninitialised); asked once.
    T* operator()(std::size_t count) { return static_cast<T*>(new_storage(bytes_, count, sizeof(T), what_)); }
    // The array is the storage itself: a value costs its own bytes and no more.
    static constexpr std::uint64_t bytes_each() { return sizeof(T); }

    // The 1-D array over the storage, its length the storage's size in elements.
    Ref array() const { return wrap_storage(bytes_.get(), element_); }
    // The same storage as a (rows, columns) array.
    Ref array(std::size_t rows, std::size_t columns) const { return wrap_storage(bytes_.get(), element_, rows, columns); }

private:
    Element element_;
    const char* what_;
    Ref bytes_;
};

// An argument read as an array of doubles: the object itself, held for the
// call; the binding reads it with read_float64, which names the parameter.
struct ArrayArgument {
    Ref object;
};

// The values of an array argument, copied, in C order, with its shape.
struct Float64Array {
    std::vector<double> values;
    std::vector<std::size_t> shape;
};

// numpy.asarray(object) as float64 (from booleans, integers or floats), copied
// out of numpy's storage at C speed: a large array is never read as Python
// objects one by one. An array of complex numbers, strings or other objects
// is a TypeError naming the parameter `name`, as is numpy's own
// TypeError; numpy's ValueError (a ragged list) becomes a ValueError
// "<name> is not an array of numbers: ..." with numpy's as its cause.
Float64Array read_float64(PyObject* object, const char* name);

// The shape as Python writes a tuple: "(3,)", "(2, 4)", "()".
std::string shape_text(const std::vector<std::size_t>& shape);

}  // namespace vesko::py::numpy

namespace vesko::py {

template <>
struct Converter<numpy::ArrayArgument> {
    static numpy::ArrayArgument from_py(PyObject* object) { return {Ref::borrow(object)}; }
};

}  // namespace vesko::py
