// numpy through the stable ABI: the objects kept from import, result arrays
// over bytearray storage, and array arguments copied out of numpy's storage.
#include "numpy_bridge.hpp"

#include <cstring>

#include "../binding/arguments.hpp"
#include "../binding/guard.hpp"
#include "../binding/messages.hpp"
#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"

namespace vesko::py::numpy {
namespace {

// Kept from the first successful import for the life of the process.
PyObject* frombuffer = nullptr;
PyObject* asarray = nullptr;
PyObject* ascontiguousarray = nullptr;
PyObject* dtypes[4] = {};

PyObject* dtype(Element element) { return dtypes[static_cast<int>(element)]; }

// numpy, out of memory, sometimes returns its result with the MemoryError still
// set, which the interpreter reports as a SystemError caused by it: the call's
// failure is that MemoryError.
PyObject* memory_error_as_such(PyObject* result) {
    if (result || !PyErr_ExceptionMatches(PyExc_SystemError)) return result;
    FetchedError failure;
    PyObject* cause = failure.value ? PyException_GetCause(failure.value) : nullptr;
    if (cause && PyErr_GivenExceptionMatches(cause, PyExc_MemoryError)) {
        PyErr_SetNone(PyExc_MemoryError);
    } else {
        failure.restore();
    }
    Py_XDECREF(cause);
    return nullptr;
}

// A numpy call made while reading argument `name`: numpy's TypeError is the
// argument's, and its ValueError says which argument it was about.
Ref numpy_call(PyObject* function, PyObject* object, PyObject* dtype, const char* name) {
    PyObject* result = memory_error_as_such(PyObject_CallFunctionObjArgs(function, object, dtype, nullptr));
    if (result) return Ref::steal(result);
    if (PyErr_ExceptionMatches(PyExc_ValueError)) {
        FetchedError failure;
        PyObject* text = exception_text(failure.value);
        if (text) {
            raise_with_cause(PyExc_ValueError, PyUnicode_FromFormat("%s is not an array of numbers: %U", name, text),
                             failure.value);
            Py_DECREF(text);
        }
    } else {
        prefix_type_error(name);
    }
    throw ErrorAlreadySet{};
}

// Real numbers: booleans, integers and floats. Not complex numbers, whose
// imaginary parts numpy would drop, nor strings, which it would parse, nor
// objects (None would become NaN).
bool real_kind(PyObject* array) {
    Ref dtype = Ref::steal(PyObject_GetAttrString(array, "dtype"));
    Ref kind = Ref::steal(PyObject_GetAttrString(dtype.get(), "kind"));
    for (const char* accepted : {"b", "i", "u", "f"})
        if (PyUnicode_CompareWithASCIIString(kind.get(), accepted) == 0) return true;
    return false;
}

}  // namespace

void connect() {
    if (frombuffer) return;
    PyObject* module = PyImport_ImportModule("numpy");
    if (!module) {
        if (!PyErr_ExceptionMatches(PyExc_ImportError)) throw ErrorAlreadySet{};
        FetchedError failure;
        raise_with_cause(PyExc_ImportError,
                         PyUnicode_FromString("vesko_core_arrays needs numpy, which cannot be imported; install it "
                                              "with `pip install vesko-core[arrays]` or `pip install numpy`"),
                         failure.value);
        throw ErrorAlreadySet{};
    }
    Ref numpy = Ref::steal(module);
    Ref function = Ref::steal(PyObject_GetAttrString(numpy.get(), "frombuffer"));
    Ref as_array = Ref::steal(PyObject_GetAttrString(numpy.get(), "asarray"));
    Ref as_contiguous = Ref::steal(PyObject_GetAttrString(numpy.get(), "ascontiguousarray"));
    Ref dtype_class = Ref::steal(PyObject_GetAttrString(numpy.get(), "dtype"));
    const char* names[4] = {"uint8", "int64", "float64", "complex128"};
    Ref made[4];
    for (int k = 0; k < 4; ++k) made[k] = Ref::steal(PyObject_CallFunction(dtype_class.get(), "s", names[k]));
    for (int k = 0; k < 4; ++k) dtypes[k] = made[k].release();
    asarray = as_array.release();
    ascontiguousarray = as_contiguous.release();
    frombuffer = function.release();
}

void* new_storage(Ref& bytes, std::size_t count, std::size_t value_size, const char* what) {
    const std::uint64_t size = require_memory(count, value_size, 0, what);
    bytes = Ref::steal(PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    return PyByteArray_AsString(bytes.get());
}

Ref wrap_storage(PyObject* bytes, Element element) {
    return Ref::steal(memory_error_as_such(PyObject_CallFunctionObjArgs(frombuffer, bytes, dtype(element), nullptr)));
}

Ref wrap_storage(PyObject* bytes, Element element, std::size_t rows, std::size_t columns) {
    Ref flat = wrap_storage(bytes, element);
    return Ref::steal(memory_error_as_such(PyObject_CallMethod(flat.get(), "reshape", "nn",
                                                               static_cast<Py_ssize_t>(rows),
                                                               static_cast<Py_ssize_t>(columns))));
}

Float64Array read_float64(PyObject* object, const char* name) {
    Ref array = numpy_call(asarray, object, nullptr, name);
    if (!real_kind(array.get())) {
        Ref dtype = Ref::steal(PyObject_GetAttrString(array.get(), "dtype"));
        raise_formatted(PyExc_TypeError, "argument '%s': an array of %S cannot be converted to float64", name,
                        dtype.get());
        throw ErrorAlreadySet{};
    }
    Float64Array result;
    Ref shape = Ref::steal(PyObject_GetAttrString(array.get(), "shape"));
    const std::size_t dimensions = static_cast<std::size_t>(PyTuple_Size(shape.get()));
    std::size_t count = 1;
    for (std::size_t k = 0; k < dimensions; ++k) {
        result.shape.push_back(Converter<std::uint64_t>::from_py(tuple_item(shape.get(), k)));
        count *= result.shape.back();
    }
    // Its values as float64 in C order, as bytes: one copy at C speed. (numpy's
    // array interface would give their address without a copy, but crashes when
    // memory runs out while it builds its dict.)
    Ref contiguous = numpy_call(ascontiguousarray, array.get(), dtype(Element::float64), name);
    Ref bytes = Ref::steal(memory_error_as_such(PyObject_CallMethod(contiguous.get(), "tobytes", nullptr)));
    const char* data = PyBytes_AsString(bytes.get());
    if (!data) throw ErrorAlreadySet{};
    if (static_cast<std::size_t>(PyBytes_Size(bytes.get())) != count * sizeof(double))
        throw InternalFault("numpy's tobytes gave " + std::to_string(PyBytes_Size(bytes.get())) + " bytes for " +
                            std::to_string(count) + " values");
    require_memory(count, sizeof(double), 0, name);
    result.values.resize(count);
    if (count) std::memcpy(result.values.data(), data, count * sizeof(double));
    return result;
}

std::string shape_text(const std::vector<std::size_t>& shape) {
    std::string text = "(";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + (shape.size() == 1 ? ",)" : ")");
}

}  // namespace vesko::py::numpy
