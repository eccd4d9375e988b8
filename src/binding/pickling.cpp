// Pickling and copying of the module's instances. The classes live in
// "builtins", where pickle cannot find them, so the reduction goes through the
// pure-Python support module `_vesko_core`: it registers a copyreg reducer per
// class whose reconstructor, `_vesko_core._restore`, can be imported by name in
// any process. The native half kept here is a state getter and a restorer,
// handed to that module as plain built-in functions, so that vesko_core itself
// gains no attribute and its classes no method.
#include "pickling.hpp"

#include <string_view>
#include <vector>

#include "guard.hpp"
#include "messages.hpp"

namespace vesko::py {
namespace {

struct PicklableClass {
    PyTypeObject* type;
    std::string name;
    StateSupport support;
};

// Filled as the classes are created, in registration order; read-only after import.
std::vector<PicklableClass>& picklable_classes() {
    static std::vector<PicklableClass> classes;
    return classes;
}

// The module whose classes these are (each module's binary has its own list),
// named in the messages below.
std::string& module_name() {
    static std::string name = "vesko_core";
    return name;
}

const PicklableClass* find_by_type(PyTypeObject* type) {
    for (const PicklableClass& entry : picklable_classes())
        if (entry.type == type) return &entry;
    return nullptr;
}

const PicklableClass* find_by_name(std::string_view name) {
    for (const PicklableClass& entry : picklable_classes())
        if (entry.name == name) return &entry;
    return nullptr;
}

// state(instance) -> (class name, state tuple)
PyObject* instance_state(PyObject*, PyObject* instance) noexcept {
    return guarded([&]() -> PyObject* {
        const PicklableClass* entry = find_by_type(Py_TYPE(instance));
        if (!entry) throw_type_mismatch(instance, (module_name() + " instance").c_str());
        Ref state = Ref::steal(entry->support.state(instance));
        Ref name = Ref::steal(Converter<std::string>::to_py(entry->name));
        Ref result = Ref::steal(new_tuple(2));
        tuple_set(result.get(), 0, name.release());
        tuple_set(result.get(), 1, state.release());
        return result.release();
    });
}

// restore(class name, state tuple) -> a new instance with those fields.
PyObject* restore_instance(PyObject*, PyObject* args) noexcept {
    return guarded([&]() -> PyObject* {
        if (PyTuple_Size(args) != 2) {
            raise_formatted(PyExc_TypeError, "restore() takes 2 positional arguments but %zd were given",
                         PyTuple_Size(args));
            throw ErrorAlreadySet{};
        }
        std::string name = convert_argument<std::string>(tuple_item(args, 0), "name");
        const PicklableClass* entry = find_by_name(name);
        if (!entry) {
            raise_formatted(PyExc_ValueError, "%s has no class named '%s' to restore", module_name().c_str(),
                            name.c_str());
            throw ErrorAlreadySet{};
        }
        return entry->support.restore(tuple_item(args, 1));
    });
}

PyMethodDef state_definition{"state", &instance_state, METH_O,
                             "state($module, instance)\n--\n\n"
                             "The class name of an instance of the module and the tuple of values it is rebuilt from."};
PyMethodDef restore_definition{"restore", &restore_instance, METH_VARARGS,
                               "restore($module, name, state)\n--\n\n"
                               "A new instance of the module's class `name` rebuilt from its state tuple."};

// Clears a pending ordinary exception and reports whether it was one; anything
// else (KeyboardInterrupt, SystemExit) stays pending and fails the import, and
// so does MemoryError: a later import connects the support module, instead of
// the process going on without pickling.
bool clear_if_ordinary_error() {
    if (!PyErr_ExceptionMatches(PyExc_Exception) || PyErr_ExceptionMatches(PyExc_MemoryError)) return false;
    PyErr_Clear();
    return true;
}

}  // namespace

void register_state_support(PyTypeObject* type, const std::string& name, StateSupport support) {
    if (find_by_type(type)) return;
    picklable_classes().push_back(PicklableClass{type, name, support});
}

void connect_support_module(const char* name) {
    module_name() = name;
    PyObject* support = PyImport_ImportModule("_vesko_core");
    if (!support) {
        if (clear_if_ordinary_error()) return;
        throw ErrorAlreadySet{};
    }
    Ref owned_support = Ref::steal(support);
    try {
        Ref state = Ref::steal(PyCFunction_NewEx(&state_definition, nullptr, nullptr));
        Ref restore = Ref::steal(PyCFunction_NewEx(&restore_definition, nullptr, nullptr));
        const std::vector<PicklableClass>& classes = picklable_classes();
        Ref types = Ref::steal(new_tuple(classes.size()));
        for (std::size_t k = 0; k < classes.size(); ++k) {
            Py_INCREF(classes[k].type);
            tuple_set(types.get(), k, reinterpret_cast<PyObject*>(classes[k].type));
        }
        Ref module = Ref::steal(PyUnicode_FromString(name));
        Ref connect = Ref::steal(PyObject_GetAttrString(support, "_connect"));
        Ref result = Ref::steal(PyObject_CallFunctionObjArgs(connect.get(), state.get(), restore.get(), types.get(),
                                                             module.get(), nullptr));
    } catch (const ErrorAlreadySet&) {
        if (!clear_if_ordinary_error()) throw;
    }
}

}  // namespace vesko::py
