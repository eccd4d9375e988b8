// The interrupt check of every entry: runs the interpreter's signal handlers
// (the interpreter runs them on the main thread only and does nothing on other
// threads) and asks the kernel to stop when a handler raised, its exception set.
#pragma once

#include "../runtime/interrupt.hpp"

namespace vesko::py {

InterruptCheck python_signal_check();

}  // namespace vesko::py
