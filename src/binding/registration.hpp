// Building a module at import, shared by the entries of both modules: the
// registration of a named object (the module's __all__, then the attribute), of
// a module function, the module built from its registry's entries, the refusal
// of sub-interpreters, and the entry itself.
#pragma once

#include <span>

#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// Appends `name` to module.__all__ (creating the list on first use) and binds
// the attribute `name` to `object`, whose reference it steals.
void register_object(PyObject* module, const char* name, PyObject* object);

// Registers a built-in function bound to `module`, with the module's __name__
// as its __module__.
void add_function(PyObject* module, PyMethodDef* method);

// One line of a module's registry (registries.hpp makes the table).
struct RegistryEntry {
    enum Kind { class_entry, function_entry, submodule_start, submodule_end };
    Kind kind;
    const char* name;                    // a submodule's
    PyTypeObject* (*type)() = nullptr;   // a class's type object, made on first request
    PyMethodDef* (*method)() = nullptr;  // a function's definition
};

// The module of `definition` with everything `entries` lists registered in
// order: classes and functions into the module being filled (the top module,
// or the submodule opened last), each submodule into the top module once it
// is filled. Stops at the first failure, dropping what was built.
Ref build_module(PyModuleDef& definition, std::span<const RegistryEntry> entries);

// Whether the caller runs in the main interpreter, the only one a module of
// ours is built in (its id is always 0). Otherwise sets ImportError
// "<module_name> does not support sub-interpreters" (or the error of the
// query) and returns false. A refusal records nothing, so a sub-interpreter
// that tries first cannot lock the main interpreter out.
bool in_main_interpreter(const char* module_name);

// A module entry's whole work: refuses sub-interpreters, returns the module kept
// in `kept` by an earlier import, else builds it with `build` under the guard
// (a C++ error becomes the Python one) and keeps it for the life of the process.
PyObject* module_once(const char* module_name, PyObject*& kept, Ref (*build)());

}  // namespace vesko::py
