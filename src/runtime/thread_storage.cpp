// Allocates this thread's exception state and TLS block up front (see the header).
#include "thread_storage.hpp"

// The C++ ABI's accessor for the calling thread's exception state, which it
// allocates on first use. Declared here because only some runtimes' <cxxabi.h>
// declare it (libstdc++ does, libc++abi does not), while all of them export it.
// (The Microsoft C++ ABI of clang-cl builds has no such state: its runtime
// keeps a thread's exception data in memory set up when the thread starts.)
#if !defined(_MSC_VER)
namespace __cxxabiv1 {
struct __cxa_eh_globals;
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept;
}  // namespace __cxxabiv1
#endif

namespace vesko {
namespace {

// Reading it allocates this module's TLS block on the thread.
thread_local bool storage_ready = false;

}  // namespace

void prepare_thread_storage() noexcept {
    if (storage_ready) return;
#if !defined(_MSC_VER)
    // Kept in a volatile so that the call is never dropped as unused.
    void* volatile exception_state = __cxxabiv1::__cxa_get_globals();
    (void)exception_state;
#endif
    storage_ready = true;
}

}  // namespace vesko
