// The shared library that both modules of the test build made with
// VESKO_ALLOC_FAILURE_INJECTION need (the allocation-failure sweep of
// tools/alloc_failures.py); never part of a wheel. Replaces the global operator
// new and delete, every form, with a counting allocator that, once armed, fails
// the N-th allocation (or every one from the N-th on), and makes the modules'
// own malloc, calloc and realloc calls (linked with --wrap) fail the same way.
// One library for both modules: the process has one count, whichever module
// allocates. The sweep arms it through the C functions at the end of this file,
// called with ctypes, so the modules' Python surfaces are the same as in every
// other build.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> persistent{false};
std::atomic<std::int64_t> fail_at{0};
std::atomic<std::int64_t> requests{0};  // allocations requested since armed
std::atomic<std::int64_t> failures{0};  // of which failed
std::atomic<std::int64_t> live{0};      // operator new blocks not yet deleted

// Counts one allocation request and tells whether it is the one to fail.
bool fail_this_one() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    const std::int64_t index = requests.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t at = fail_at.load(std::memory_order_relaxed);
    if (index == at || (index > at && persistent.load(std::memory_order_relaxed))) {
        failures.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (fail_this_one()) return nullptr;
    if (size == 0) size = 1;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size);
    else
        block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block) live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

// The module's own C allocation calls, redirected here by the linker's --wrap.
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);

void* __wrap_malloc(std::size_t size) { return fail_this_one() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
    return fail_this_one() ? nullptr : __real_calloc(count, size);
}
void* __wrap_realloc(void* block, std::size_t size) {
    return fail_this_one() ? nullptr : __real_realloc(block, size);
}

// Arms the allocator: the allocation numbered `fail_index` from now (0 is the
// next one) fails, and with `fail_all_after` every later one too.
__attribute__((visibility("default"))) void vesko_alloc_failure_arm(std::int64_t fail_index, int fail_all_after) {
    requests.store(0);
    failures.store(0);
    fail_at.store(fail_index);
    persistent.store(fail_all_after != 0);
    armed.store(true);
}

// Disarms it; returns the number of allocations requested while armed.
__attribute__((visibility("default"))) std::int64_t vesko_alloc_failure_disarm() {
    armed.store(false);
    return requests.load();
}

// Allocations that failed during the last armed period.
__attribute__((visibility("default"))) std::int64_t vesko_alloc_failure_count() { return failures.load(); }

// operator new blocks allocated and not yet deleted (a baseline difference
// after a call is a leak).
__attribute__((visibility("default"))) std::int64_t vesko_alloc_failure_live_blocks() { return live.load(); }
}
