// A library loaded with dlopen(), as the module is, whose one function throws
// for the first time on its thread with the heap exhausted: with the thread's
// storage prepared beforehand, the exception is caught; without, the C library
// cannot allocate the exception state and ends the process. Loaded by
// thread_storage_check.c.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/thread_storage.hpp"

namespace {

long mapped_bytes() {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = -1;
    std::fclose(statm);
    return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int probe_exhausted_throw(int prepare) {
    if (prepare) vesko::prepare_thread_storage();
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    const long mapped = mapped_bytes();
    if (mapped < 0) return -1;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(mapped) + (64 << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) return -1;
    // Take every small block there is, chained through the blocks themselves.
    void* head = nullptr;
    while (void* block = std::malloc(16)) {
        *static_cast<void**>(block) = head;
        head = block;
    }
    int caught = 0;
    try {
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        caught = 1;
    }
    while (head) {
        void* next = *static_cast<void**>(head);
        std::free(head);
        head = next;
    }
    setrlimit(RLIMIT_AS, &saved);
    return caught;
}
