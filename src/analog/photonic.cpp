// The memory check in front of the photonic encoding's n x n matrix.
#include "photonic.hpp"

#include <unistd.h>

#include <string>

namespace vesko {

void check_encoding_fits(std::size_t n_modes) {
    constexpr std::uint64_t bytes_per_entry = 40;  // 8 native, 8 list slot, 24 float object
    const std::size_t entries = checked_size(n_modes, n_modes, "adjacency matrix");
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return;  // unknown: let the allocator decide
    const std::uint64_t physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    if (entries > physical / bytes_per_entry)
        throw MemoryError("cannot allocate adjacency matrix: " + std::to_string(n_modes) + " x " +
                          std::to_string(n_modes) + " entries exceed the physical memory");
}

}  // namespace vesko
