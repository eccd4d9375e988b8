// Thread-local storage made ready before a thread can run out of memory.
//
// The first C++ throw on a thread needs the runtime's per-thread exception
// state, and the first touch of this module's thread_locals needs its TLS
// block. For a library loaded with dlopen() both are allocated lazily, on first
// use, and the C library ends the process when that allocation fails. So every
// entry and every pool worker calls prepare_thread_storage() first, while the
// allocation still succeeds, and a later std::bad_alloc unwinds as usual.
#pragma once

namespace vesko {

void prepare_thread_storage() noexcept;

}  // namespace vesko
