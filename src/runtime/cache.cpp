// Reads the second-level cache size. On Linux: sysfs, then sysconf; on macOS:
// sysctl; on Windows: the logical processor information. A value that cannot be
// read is 0, and the caller picks a size that suits any current processor.
#include "cache.hpp"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#else
#include <unistd.h>
#endif

#include <fstream>
#include <string>
#include <vector>

namespace vesko {
namespace {

#if defined(__linux__)
std::string read_word(const std::string& path) {
    std::ifstream file(path);
    std::string word;
    file >> word;
    return word;
}

// "512K", "2M" or a plain byte count, as sysfs writes a cache's size.
std::uint64_t parse_size(const std::string& text) {
    std::uint64_t value = 0;
    std::size_t k = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) value = value * 10 + (text[k] - '0');
    if (k == 0) return 0;
    if (k < text.size() && (text[k] == 'K' || text[k] == 'k')) return value << 10;
    if (k < text.size() && (text[k] == 'M' || text[k] == 'm')) return value << 20;
    return value;
}
#endif

std::uint64_t read_level2_cache_bytes() {
#if defined(__linux__)
    for (int index = 0; index < 8; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        if (read_word(dir + "level") != "2") continue;
        const std::string type = read_word(dir + "type");
        if (type == "Unified" || type == "Data") return parse_size(read_word(dir + "size"));
    }
#if defined(_SC_LEVEL2_CACHE_SIZE)
    const long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
    if (bytes > 0) return static_cast<std::uint64_t>(bytes);
#endif
    return 0;
#elif defined(__APPLE__)
    // Apple silicon reports each core kind; the performance cores run a lone thread.
    for (const char* name : {"hw.perflevel0.l2cachesize", "hw.l2cachesize"}) {
        std::uint64_t bytes = 0;
        std::size_t length = sizeof bytes;
        if (sysctlbyname(name, &bytes, &length, nullptr, 0) == 0 && length == sizeof bytes && bytes > 0) return bytes;
        std::uint32_t narrow = 0;
        length = sizeof narrow;
        if (sysctlbyname(name, &narrow, &length, nullptr, 0) == 0 && length == sizeof narrow && narrow > 0)
            return narrow;
    }
    return 0;
#elif defined(_WIN32)
    DWORD length = 0;
    GetLogicalProcessorInformation(nullptr, &length);
    if (length == 0) return 0;
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    if (!GetLogicalProcessorInformation(entries.data(), &length)) return 0;
    for (std::size_t k = 0; k < length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++k) {
        const auto& entry = entries[k];
        if (entry.Relationship == RelationCache && entry.Cache.Level == 2 &&
            (entry.Cache.Type == CacheUnified || entry.Cache.Type == CacheData))
            return entry.Cache.Size;
    }
    return 0;
#else
    return 0;
#endif
}

}  // namespace

std::uint64_t level2_cache_bytes() {
    static const std::uint64_t bytes = read_level2_cache_bytes();
    return bytes;
}

}  // namespace vesko
