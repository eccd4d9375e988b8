// The memory check in front of the photonic encoding's n x n matrix.
#include "photonic.hpp"

#include <string>

#include "../runtime/memory.hpp"

namespace vesko {

void check_encoding_fits(std::size_t n_modes) {
    constexpr std::uint64_t bytes_per_entry = 40;  // 8 native, 8 list slot, 24 float object
    const std::size_t entries = checked_size(n_modes, n_modes, "the adjacency matrix");
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(std::uint64_t{entries}, bytes_per_entry, &bytes) || !fits_in_available_memory(bytes))
        throw MemoryError("the " + std::to_string(n_modes) + " x " + std::to_string(n_modes) + " adjacency matrix");
}

}  // namespace vesko
