// numpy through the stable ABI: the objects kept from import, and result arrays
// over bytearray storage.
#include "numpy_bridge.hpp"

#include "../binding/guard.hpp"
#include "../binding/messages.hpp"
#include "../runtime/errors.hpp"
#include "../runtime/memory.hpp"

namespace vesko::py::numpy {
namespace {

// Kept from the first successful import for the life of the process.
PyObject* frombuffer = nullptr;
PyObject* dtypes[4] = {};

PyObject* dtype(Element element) { return dtypes[static_cast<int>(element)]; }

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
    Ref dtype_class = Ref::steal(PyObject_GetAttrString(numpy.get(), "dtype"));
    const char* names[4] = {"uint8", "int64", "float64", "complex128"};
    Ref made[4];
    for (int k = 0; k < 4; ++k) made[k] = Ref::steal(PyObject_CallFunction(dtype_class.get(), "s", names[k]));
    for (int k = 0; k < 4; ++k) dtypes[k] = made[k].release();
    frombuffer = function.release();
}

void* new_storage(Ref& bytes, std::size_t count, std::size_t value_size, const char* what) {
    const std::uint64_t size = require_memory(count, value_size, 0, what);
    bytes = Ref::steal(PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    return PyByteArray_AsString(bytes.get());
}

Ref wrap_storage(PyObject* bytes, Element element) {
    return Ref::steal(PyObject_CallFunctionObjArgs(frombuffer, bytes, dtype(element), nullptr));
}

Ref wrap_storage(PyObject* bytes, Element element, std::size_t rows, std::size_t columns) {
    Ref flat = wrap_storage(bytes, element);
    return Ref::steal(PyObject_CallMethod(flat.get(), "reshape", "nn", static_cast<Py_ssize_t>(rows),
                                          static_cast<Py_ssize_t>(columns)));
}

}  // namespace vesko::py::numpy
