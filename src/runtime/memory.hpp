// Up-front memory checks for results whose size the caller chooses: a request
// larger than the memory this process can still get becomes MemoryError at once,
// instead of an allocation that overcommit grants and the OOM killer ends. The
// process can get no more than the smallest of physical memory, its cgroup's
// memory limit (less what it already holds) and its address-space and data
// rlimits (less what it already maps). On macOS only physical memory less what
// the process holds counts; on Windows also the commit charge the system can
// still take and the memory limits of the process's job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.hpp"

namespace vesko {

// Bytes of physical memory, or UINT64_MAX when the system does not say.
std::uint64_t physical_memory_bytes();

// The tightest memory limit of the cgroups (v2 memory.max, v1
// memory.limit_in_bytes) on the path from the process's cgroup up to the root
// of the mounted hierarchy, or UINT64_MAX when there is none. `proc_self` is the
// process's /proc directory; `root` is prepended to the mount points it lists
// (both are only changed to read a prepared tree).
std::uint64_t cgroup_memory_limit(std::string_view proc_self = "/proc/self", std::string_view root = "");

// Bytes this process can still allocate as far as the limits above tell, or
// UINT64_MAX when nothing limits it.
std::uint64_t available_memory_bytes();

// Requests smaller than this skip the limit lookup (a few file reads): they
// cannot endanger the process, and if they fail the caller still gets MemoryError.
inline constexpr std::uint64_t unchecked_request_bytes = std::uint64_t{32} << 20;

// Whether a request of `bytes` may go ahead: small ones always, larger ones
// when the memory available to the process holds them.
inline bool fits_in_available_memory(std::uint64_t bytes) {
    return bytes < unchecked_request_bytes || bytes <= available_memory_bytes();
}

// count * bytes_each + extra, or MemoryError naming `what` when that cannot fit
// in the memory available to the process (or overflows).
inline std::uint64_t require_memory(std::uint64_t count, std::uint64_t bytes_each, std::uint64_t extra,
                                    const std::string& what) {
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(count, bytes_each, &total) || __builtin_add_overflow(total, extra, &total) ||
        !fits_in_available_memory(total))
        throw MemoryError(what);
    return total;
}

}  // namespace vesko
