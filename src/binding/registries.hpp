// What a module's registry expands into, the same for both modules: the
// declarations its binding files define (VESKO_DECLARE_REGISTRY) and the table
// its module.cpp builds the module from (VESKO_REGISTRY_ENTRIES).
//
// A registry is an X-macro REGISTRY(CLASS, FUNCTION, SUBMODULE, END_SUBMODULE)
// listing the module's surface in registration order, which is also the order
// of each __all__: CLASS(Record) registers the class of native record
// vesko::Record, whose VESKO_CLASS statement defines it, and makes the record a
// module class; FUNCTION(name) registers the function a VESKO_FUNCTION
// statement defines; SUBMODULE(name) ... END_SUBMODULE(name) fill a submodule,
// which is then registered in the top module.
#pragma once

#include "class_builder.hpp"
#include "function.hpp"
#include "python.hpp"
#include "registration.hpp"

#define VESKO_REGISTRY_SKIP(name)
#define VESKO_DECLARE_RECORD(Record) struct Record;
#define VESKO_DECLARE_CLASS(Record)                        \
    template <>                                            \
    inline constexpr bool registered_class<Record> = true; \
    template <>                                            \
    PyTypeObject* class_type<Record>();
#define VESKO_DECLARE_FUNCTION(name) PyMethodDef* name();

// The records behind the classes, which the registry makes module classes,
// with their type objects (each defined by VESKO_CLASS), and the method
// definitions of the functions (each defined by VESKO_FUNCTION). A statement
// for something the registry does not list does not compile; a registry line
// without its statement leaves an undefined symbol, so the module does not
// import.
#define VESKO_DECLARE_REGISTRY(REGISTRY)                                                             \
    namespace vesko {                                                                                \
    REGISTRY(VESKO_DECLARE_RECORD, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)    \
    }                                                                                                \
    namespace vesko::py {                                                                            \
    REGISTRY(VESKO_DECLARE_CLASS, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)     \
    namespace functions {                                                                            \
    REGISTRY(VESKO_REGISTRY_SKIP, VESKO_DECLARE_FUNCTION, VESKO_REGISTRY_SKIP, VESKO_REGISTRY_SKIP)  \
    }                                                                                                \
    }

#define VESKO_ENTRY_CLASS(Record) \
    {::vesko::py::RegistryEntry::class_entry, #Record, &::vesko::py::class_type<::vesko::Record>, nullptr},
#define VESKO_ENTRY_FUNCTION(name) \
    {::vesko::py::RegistryEntry::function_entry, #name, nullptr, &::vesko::py::functions::name},
#define VESKO_ENTRY_SUBMODULE(name) {::vesko::py::RegistryEntry::submodule_start, #name, nullptr, nullptr},
#define VESKO_ENTRY_END_SUBMODULE(name) {::vesko::py::RegistryEntry::submodule_end, #name, nullptr, nullptr},

// The registry as the table build_module (registration.hpp) registers from:
//     const RegistryEntry entries[] = {VESKO_REGISTRY_ENTRIES(VESKO_REGISTRY)};
#define VESKO_REGISTRY_ENTRIES(REGISTRY) \
    REGISTRY(VESKO_ENTRY_CLASS, VESKO_ENTRY_FUNCTION, VESKO_ENTRY_SUBMODULE, VESKO_ENTRY_END_SUBMODULE)
