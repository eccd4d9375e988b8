// Reads the memory limits behind require_memory. On Linux: sysconf, getrlimit,
// /proc/self and the cgroup file systems; on macOS: sysconf and the task's
// resident size; on Windows: the memory status, the process's counters and its
// job's limits. Anything that cannot be read or parsed simply imposes no limit:
// the checks may let a request through, never refuse one on a misread.
#include "memory.hpp"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__APPLE__)
#include <mach/mach.h>
#endif

#include <algorithm>
#include <charconv>
#include <fstream>
#include <vector>

namespace vesko {
namespace {

constexpr std::uint64_t no_limit = UINT64_MAX;

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

#if !defined(_WIN32)
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? no_limit : product;
}
#endif

// A decimal number at the start of `text`, or no_limit.
std::uint64_t parse_count(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : no_limit;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(std::move(line));
    return lines;
}

// The limit in a cgroup limit file ("max" or a byte count), or no_limit.
std::uint64_t read_limit_file(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text)) return no_limit;
    return parse_count(text);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool list_contains(std::string_view comma_list, std::string_view word) {
    for (std::string_view item : split(comma_list, ','))
        if (item == word) return true;
    return false;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string unescape_octal(std::string_view text) {
    std::string result;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 3 < text.size()) {
            const std::string_view digits = text.substr(k + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                result += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                k += 3;
                continue;
            }
        }
        result += text[k];
    }
    return result;
}

struct CgroupMount {
    std::string root;         // the hierarchy's directory mounted there
    std::string mount_point;
};

// The mount of the v2 hierarchy (`v2`) or of the v1 hierarchy with the memory controller.
bool find_mount(const std::vector<std::string>& mountinfo, bool v2, CgroupMount& found) {
    for (const std::string& line : mountinfo) {
        const std::vector<std::string_view> fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
        const std::string_view type = dash[1];
        const std::string_view super_options = dash[3];
        if (v2 ? type != "cgroup2" : (type != "cgroup" || !list_contains(super_options, "memory"))) continue;
        found.root = unescape_octal(fields[3]);
        found.mount_point = unescape_octal(fields[4]);
        return true;
    }
    return false;
}

// The tightest limit in `file_name` from the cgroup at `path` up to the mount's root.
std::uint64_t hierarchy_limit(const CgroupMount& mount, std::string_view path, std::string_view root,
                              const char* file_name) {
    // Where the mount shows only part of the hierarchy (a container), the
    // process's path begins with the part's root; when it does not, the mount
    // point is the nearest directory we can see.
    std::string_view relative;
    if (mount.root == "/") {
        relative = path;
    } else if (path.substr(0, mount.root.size()) == mount.root &&
               (path.size() == mount.root.size() || path[mount.root.size()] == '/')) {
        relative = path.substr(mount.root.size());
    }
    while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
    const std::string top = std::string(root) + mount.mount_point;
    std::uint64_t limit = no_limit;
    for (;;) {
        limit = std::min(limit, read_limit_file(top + std::string(relative) + "/" + file_name));
        if (relative.empty()) return limit;
        relative = relative.substr(0, relative.rfind('/'));
    }
}

struct ProcessUsage {
    std::uint64_t mapped = 0;     // address space, as RLIMIT_AS counts it
    std::uint64_t data = 0;       // data and stack, at least what RLIMIT_DATA counts
    std::uint64_t resident = 0;   // in physical memory
    std::uint64_t committed = 0;  // private memory the system has promised it (Windows)
};

#if defined(_WIN32)
ProcessUsage process_usage() {
    ProcessUsage usage;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
        usage.resident = counters.WorkingSetSize;
        usage.committed = counters.PrivateUsage;
    }
    return usage;
}
#elif defined(__APPLE__)
// macOS has no /proc; the task's own counters give its resident size. Its
// virtual size includes the shared regions every process maps, so it says
// nothing about what the process can still get (and the kernel does not
// enforce RLIMIT_AS or, for mmap, RLIMIT_DATA): only the resident size counts.
ProcessUsage process_usage() {
    ProcessUsage usage;
    mach_task_basic_info_data_t info{};
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count) ==
        KERN_SUCCESS)
        usage.resident = info.resident_size;
    return usage;
}
#else
ProcessUsage process_usage() {
    ProcessUsage usage;
    std::ifstream file("/proc/self/statm");
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    if (!(file >> size >> resident >> shared >> text >> library >> data)) return usage;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return usage;
    usage.mapped = saturating_mul(size, static_cast<std::uint64_t>(page));
    usage.data = saturating_mul(data, static_cast<std::uint64_t>(page));
    usage.resident = saturating_mul(resident, static_cast<std::uint64_t>(page));
    return usage;
}

// The soft limit of `resource`, or no_limit.
std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return no_limit;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}
#endif

#if defined(_WIN32)
// The tightest memory limit of the job the process runs in, less what the
// process has committed (a job's limits count committed private memory), or
// no_limit outside a job or without a memory limit.
std::uint64_t job_memory_available(const ProcessUsage& usage) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof(limits), nullptr))
        return no_limit;
    std::uint64_t available = no_limit;
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
        available = std::min<std::uint64_t>(available, saturating_sub(limits.ProcessMemoryLimit, usage.committed));
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
        available = std::min<std::uint64_t>(available, saturating_sub(limits.JobMemoryLimit, usage.committed));
    return available;
}
#endif

}  // namespace

std::uint64_t physical_memory_bytes() {
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return no_limit;
    return status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return no_limit;
    return saturating_mul(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
#endif
}

std::uint64_t cgroup_memory_limit(std::string_view proc_self, std::string_view root) {
    const std::string directory(proc_self);
    const std::vector<std::string> mountinfo = read_lines(directory + "/mountinfo");
    std::uint64_t limit = no_limit;
    // "hierarchy-id:controllers:path"; v2 is "0::path", v1 lists "memory" among its controllers.
    for (const std::string& line : read_lines(directory + "/cgroup")) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const std::string_view path = std::string_view(line).substr(second + 1);
        const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!v2 && !list_contains(controllers, "memory")) continue;
        CgroupMount mount;
        if (!find_mount(mountinfo, v2, mount)) continue;
        limit = std::min(limit, hierarchy_limit(mount, path, root, v2 ? "memory.max" : "memory.limit_in_bytes"));
    }
    return limit;
}

std::uint64_t available_memory_bytes() {
    const ProcessUsage usage = process_usage();
    // The machine and the cgroup hold what the process already has resident.
#if defined(__linux__)
    const std::uint64_t memory = std::min(physical_memory_bytes(), cgroup_memory_limit());
#else
    const std::uint64_t memory = physical_memory_bytes();
#endif
    std::uint64_t available = memory == no_limit ? no_limit : saturating_sub(memory, usage.resident);
#if defined(_WIN32)
    // Windows does not overcommit: a request beyond the commit charge the
    // system can still take fails anyway, as does one beyond the job's limits.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) available = std::min<std::uint64_t>(available, status.ullAvailPageFile);
    available = std::min(available, job_memory_available(usage));
#elif !defined(__APPLE__)
    // The rlimits count what the process has mapped, resident or not.
    const std::uint64_t address_space = soft_limit(RLIMIT_AS);
    if (address_space != no_limit) available = std::min(available, saturating_sub(address_space, usage.mapped));
    const std::uint64_t data = soft_limit(RLIMIT_DATA);
    if (data != no_limit) available = std::min(available, saturating_sub(data, usage.data));
#endif
    return available;
}

}  // namespace vesko
