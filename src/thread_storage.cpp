// Allocates this thread's exception state and TLS block up front (see the header).
#include "thread_storage.hpp"

#include <cxxabi.h>

namespace vesko {
namespace {

// Reading it allocates this module's TLS block on the thread.
thread_local bool storage_ready = false;

}  // namespace

void prepare_thread_storage() noexcept {
    if (storage_ready) return;
    // Declared without side effects, so the result is kept to force the call.
    void* volatile exception_state = abi::__cxa_get_globals();
    (void)exception_state;
    storage_ready = true;
}

}  // namespace vesko
