// Building a module at import, shared by the entries of both modules: the
// registration of a named object (the module's __all__, then the attribute), of
// a module function, the refusal of sub-interpreters, and the entry itself.
#pragma once

#include "python.hpp"
#include "ref.hpp"

namespace vesko::py {

// Appends `name` to module.__all__ (creating the list on first use) and binds
// the attribute `name` to `object`, whose reference it steals.
void register_object(PyObject* module, const char* name, PyObject* object);

// Registers a built-in function bound to `module`, with the module's __name__
// as its __module__.
void add_function(PyObject* module, PyMethodDef* method);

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
