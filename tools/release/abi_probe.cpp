// Compiled (never linked) by tools/build_wheels.sh for every target of a wheel,
// against the interpreter headers that wheel is built with: the limited API's
// types must have the target's own sizes, and the headers must describe a
// release build, whose objects have the layout every CPython of the stable ABI
// shares. A failure here means the headers' pyconfig.h belongs to another
// platform. It sees the interpreter's API as the modules do, through the
// binding layer's one header.
#include "binding/python.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <cwchar>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

static_assert(Py_LIMITED_API == 0x030A0000, "built for the stable ABI of CPython 3.10");
#if defined(Py_DEBUG) || defined(Py_TRACE_REFS) || defined(Py_REF_DEBUG)
#error "the headers describe a debug build"
#endif

static_assert(sizeof(Py_ssize_t) == sizeof(std::size_t));
static_assert(sizeof(Py_hash_t) == sizeof(std::size_t));
static_assert(SIZEOF_VOID_P == sizeof(void*));
static_assert(SIZEOF_SIZE_T == sizeof(std::size_t));
static_assert(SIZEOF_INT == sizeof(int));
static_assert(SIZEOF_LONG == sizeof(long));
static_assert(SIZEOF_LONG_LONG == sizeof(long long));
static_assert(SIZEOF_WCHAR_T == sizeof(wchar_t));
static_assert(SIZEOF_TIME_T == sizeof(std::time_t));
#if !defined(_WIN32)
static_assert(SIZEOF_PID_T == sizeof(pid_t));
#endif

// A release build's object header: the reference count and the type.
static_assert(sizeof(PyObject) == sizeof(Py_ssize_t) + sizeof(void*));
static_assert(offsetof(PyObject, ob_type) == sizeof(Py_ssize_t));
static_assert(sizeof(PyVarObject) == sizeof(PyObject) + sizeof(Py_ssize_t));
