// The interrupt check that guarded() installs for every call.
#include "signal_check.hpp"

#include "python.hpp"

namespace vesko::py {

namespace {

bool python_signal_raised(void*) { return PyErr_CheckSignals() != 0; }

}  // namespace

InterruptCheck python_signal_check() { return InterruptCheck{&python_signal_raised, nullptr}; }

}  // namespace vesko::py
