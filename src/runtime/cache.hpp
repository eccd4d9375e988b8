// The size of the processor's second-level cache, which sizes the blocks of
// the cache-blocked kernels. Read from the platform once per process.
#pragma once

#include <cstdint>

namespace vesko {

// Bytes of one core's second-level data (or unified) cache, or 0 when the
// platform does not say.
std::uint64_t level2_cache_bytes();

}  // namespace vesko
