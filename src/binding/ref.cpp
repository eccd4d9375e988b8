// The throw of an error that the interpreter already holds.
#include "ref.hpp"

namespace vesko::py {

void throw_error_already_set() {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    throw ErrorAlreadySet{};
}

}  // namespace vesko::py
