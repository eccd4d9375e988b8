// Up-front memory checks for results whose size the caller chooses: a request
// larger than the machine's physical memory becomes MemoryError at once instead
// of an allocation that the kernel's overcommit grants and the OOM killer ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "errors.hpp"

namespace vesko {

// Bytes of physical memory, or UINT64_MAX when the system does not say.
inline std::uint64_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    std::uint64_t bytes = 0;
    if (pages <= 0 || page_size <= 0 ||
        __builtin_mul_overflow(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size), &bytes))
        return UINT64_MAX;
    return bytes;
}

// count * bytes_each + extra, or MemoryError naming `what` when that cannot fit
// in physical memory (or overflows).
inline std::uint64_t require_memory(std::uint64_t count, std::uint64_t bytes_each, std::uint64_t extra,
                                    const std::string& what) {
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(count, bytes_each, &total) || __builtin_add_overflow(total, extra, &total) ||
        total > physical_memory_bytes())
        throw MemoryError("cannot allocate " + what + ": it needs more memory than the machine has");
    return total;
}

}  // namespace vesko
