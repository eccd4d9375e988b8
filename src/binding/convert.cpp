// The non-template half of value conversion, and every conversion message.
#include "convert.hpp"

#include <algorithm>

#include "../runtime/errors.hpp"
#include "messages.hpp"

namespace vesko::py {

// Passing an int where text is wanted gives "'int' object cannot be converted to 'PyString'". The
// qualname reference is owned here, so it is dropped after formatting and before the throw.
void throw_type_mismatch(PyObject* object, const char* target) {
    PyObject* qualname = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__");
    if (!qualname) throw_error_already_set();
    raise_formatted(PyExc_TypeError, "'%U' object cannot be converted to '%s'", qualname, target);
    Py_DECREF(qualname);
    throw ErrorAlreadySet{};
}

// ---------------------------------------------------------------------------
// Scalars and text

std::uint64_t Converter<std::uint64_t>::from_py(PyObject* object) {
    Ref index = Ref::borrow(object);
    // An int is used as it is. Anything else must offer __index__, so a float such as 3.0 is
    // refused rather than truncated.
    if (!PyLong_Check(object)) index = Ref::steal(PyNumber_Index(object));
    unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // The error value is also the valid result for 2**64 - 1, so only a pending Python error marks
    // a failure. Negative and larger ints end here as OverflowError.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw ErrorAlreadySet{};
    return value;
}

PyObject* Converter<std::uint64_t>::to_py(std::uint64_t value) {
    PyObject* result = PyLong_FromUnsignedLongLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

PyObject* Converter<std::int64_t>::to_py(std::int64_t value) {
    PyObject* result = PyLong_FromLongLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

Byte Converter<Byte>::from_py(PyObject* object) {
    Ref index = Ref::steal(PyNumber_Index(object));
    long value = PyLong_AsLong(index.get());
    if (value == -1 && PyErr_Occurred()) throw ErrorAlreadySet{};
    // 256 is refused here. An int too big for a long, such as 2**100, has already failed above
    // with an OverflowError of its own.
    if (value < 0 || value > 255) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        throw ErrorAlreadySet{};
    }
    return static_cast<Byte>(value);
}

PyObject* Converter<Byte>::to_py(Byte value) {
    PyObject* result = PyLong_FromLong(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

double Converter<double>::from_py(PyObject* object) {
    double value = PyFloat_AsDouble(object);
    // -1.0 is a legitimate input too, so it counts as failure only with an error pending.
    if (value == -1.0 && PyErr_Occurred()) throw ErrorAlreadySet{};
    return value;
}

PyObject* Converter<double>::to_py(double value) {
    PyObject* result = PyFloat_FromDouble(value);
    if (!result) throw ErrorAlreadySet{};
    return result;
}

std::string Converter<std::string>::from_py(PyObject* object) {
    if (!PyUnicode_Check(object)) throw_type_mismatch(object, "PyString");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (!data) throw ErrorAlreadySet{};
    // The UTF-8 buffer belongs to the str object, so its bytes are copied out. Passing the size
    // keeps embedded NUL characters.
    return std::string(data, static_cast<std::size_t>(size));
}

PyObject* Converter<std::string>::to_py(std::string_view value) {
    PyObject* result = PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    if (!result) throw ErrorAlreadySet{};
    return result;
}

// ---------------------------------------------------------------------------
// Containers

// A reported length is only a hint: objects other than exact lists and tuples
// may lie, so their hint is bounded and the array grows if they yield more.
constexpr std::size_t untrusted_capacity_limit = 4096;

SequenceReader::SequenceReader(PyObject* object) : object_(object) {
    // Tested first because a str also passes PySequence_Check and would otherwise be read one
    // character at a time.
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a str is not accepted where a sequence is expected");
        throw ErrorAlreadySet{};
    }
    if (!PySequence_Check(object)) throw_type_mismatch(object, "Sequence");
    // Exact lists are read by index. A list subclass may define its own __iter__, so it takes the
    // iterator path below.
    if (PyList_CheckExact(object)) {
        is_list_ = true;
        hint_ = static_cast<std::size_t>(PyList_Size(object));
        return;
    }
    Py_ssize_t length = PyObject_Size(object);
    if (length < 0) {
        // A failing __len__ costs only the hint. The error must be cleared, or next() would take
        // the normal end of iteration for a failure.
        PyErr_Clear();
        length = 0;
    }
    // A tuple of 10000 items hints 10000, while another object claiming 10000 hints 4096.
    hint_ = PyTuple_CheckExact(object) ? static_cast<std::size_t>(length)
                                       : std::min(static_cast<std::size_t>(length), untrusted_capacity_limit);
    iterator_ = Ref::steal(PyObject_GetIter(object));
}

Ref SequenceReader::next() {
    if (is_list_) {
        // Same items as iteration would yield, even if conversion shrinks the list.
        if (list_position_ >= PyList_Size(object_)) return Ref();
        return Ref::borrow(PyList_GetItem(object_, list_position_++));
    }
    PyObject* item = PyIter_Next(iterator_.get());
    // PyIter_Next returns null both at the end and on failure, and only a pending error tells them
    // apart.
    if (!item && PyErr_Occurred()) throw ErrorAlreadySet{};
    return item ? Ref::steal(item) : Ref();
}

PyObject* new_list(std::size_t size) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(size));
    if (!list) throw ErrorAlreadySet{};
    return list;
}

void list_set(PyObject* list, std::size_t index, PyObject* item) {
    // PyList_SetItem consumes the item even when it fails, so there is nothing to release before
    // throwing.
    if (PyList_SetItem(list, static_cast<Py_ssize_t>(index), item) < 0) throw ErrorAlreadySet{};
}

PyObject* new_tuple(std::size_t size) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(size));
    if (!tuple) throw ErrorAlreadySet{};
    return tuple;
}

void tuple_set(PyObject* tuple, std::size_t index, PyObject* item) {
    if (PyTuple_SetItem(tuple, static_cast<Py_ssize_t>(index), item) < 0) throw ErrorAlreadySet{};
}

PyObject* new_atomic_pair(PyObject* first, PyObject* second) {
    // Both objects are owned before the tuple is allocated, so a failed allocation releases them.
    Ref owned_first = Ref::steal(first);
    Ref owned_second = Ref::steal(second);
    PyObject* pair = PyTuple_New(2);
    if (!pair) throw ErrorAlreadySet{};
    PyTuple_SetItem(pair, 0, owned_first.release());  // cannot fail: a new 2-tuple
    PyTuple_SetItem(pair, 1, owned_second.release());
    PyObject_GC_UnTrack(pair);
    return pair;
}

PyObject* complex_pairs_to_list(const double* parts, std::size_t count) {
    CollectorPause pause;
    Ref list = Ref::steal(new_list(count));
    InterruptPoints points(result_objects_per_poll);
    for (std::size_t k = 0; k < count; ++k) {
        // Each pair is charged 4 against the budget of 32768, so a poll falls due about every 8192
        // pairs.
        points.add(4);
        PyObject* real = PyFloat_FromDouble(parts[2 * k]);
        if (!real) throw ErrorAlreadySet{};
        PyObject* imag = PyFloat_FromDouble(parts[2 * k + 1]);
        if (!imag) {
            // No Ref holds this float yet, so it has to be released by hand.
            Py_DECREF(real);
            throw ErrorAlreadySet{};
        }
        // Cannot fail: a new list and an index in range.
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(k), new_atomic_pair(real, imag));
    }
    return list.release();
}

void check_tuple(PyObject* object, std::size_t length) {
    // Tuple subclasses such as named tuples pass, but a list of the right length does not.
    if (!PyTuple_Check(object)) throw_type_mismatch(object, "PyTuple");
    Py_ssize_t actual = PyTuple_Size(object);
    if (static_cast<std::size_t>(actual) != length) {
        raise_formatted(PyExc_ValueError, "expected tuple of length %zu, but got tuple of length %zd", length, actual);
        throw ErrorAlreadySet{};
    }
}

PyObject* tuple_item(PyObject* tuple, std::size_t index) {
    PyObject* item = PyTuple_GetItem(tuple, static_cast<Py_ssize_t>(index));
    if (!item) throw ErrorAlreadySet{};
    return item;
}

DictReader::DictReader(PyObject* object) : dict_(object) {
    if (!PyDict_Check(object)) throw_type_mismatch(object, "PyDict");
    // The snapshot holds references to every key and value, so entries stay alive even if a
    // visit's conversion runs Python code that removes them from the dict. Its length is the
    // baseline for the later change checks.
    items_ = Ref::steal(PyDict_Items(object));
    size_ = static_cast<std::size_t>(PyList_Size(items_.get()));
}

Ref DictReader::item(std::size_t index) {
    PyObject* pair = PyList_GetItem(items_.get(), static_cast<Py_ssize_t>(index));
    if (!pair) throw ErrorAlreadySet{};
    return Ref::borrow(pair);
}

// Runs after each visit. The size test catches plain additions and removals, and the lookup
// catches the current key being swapped for another. A new value under the same key goes
// unnoticed.
void DictReader::check_unchanged(PyObject* key) {
    if (static_cast<std::size_t>(PyDict_Size(dict_)) != size_)
        throw vesko::InternalFault("dictionary changed size during iteration");
    int present = PyDict_Contains(dict_, key);
    if (present < 0) throw ErrorAlreadySet{};
    if (!present) throw vesko::InternalFault("dictionary keys changed during iteration");
}

// After the last entry: the dict still holds the same key objects in the same
// order, so a key deleted and another added (same size) during an earlier
// conversion is caught as well.
void DictReader::check_keys_unchanged() {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    for (std::size_t k = 0; k < size_; ++k) {
        // Keys are compared by identity, not equality. The temporary pair dies within this
        // expression, but the snapshot still holds its key.
        if (!PyDict_Next(dict_, &position, &key, &value) || key != tuple_item(item(k).get(), 0))
            throw vesko::InternalFault("dictionary keys changed during iteration");
    }
}

PyObject* new_dict() {
    PyObject* dict = PyDict_New();
    if (!dict) throw ErrorAlreadySet{};
    return dict;
}

void dict_set(PyObject* dict, PyObject* key, PyObject* value) {
    // PyDict_SetItem takes references of its own, unlike the list and tuple setters, so the ones
    // passed in are dropped here on success and failure alike.
    Ref owned_key = Ref::steal(key);
    Ref owned_value = Ref::steal(value);
    if (PyDict_SetItem(dict, key, value) < 0) throw ErrorAlreadySet{};
}

}  // namespace vesko::py
