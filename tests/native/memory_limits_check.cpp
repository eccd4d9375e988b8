// Checks how the cgroup memory limit is found, without Python: prepared
// /proc/self and cgroup trees under a temporary directory, for cgroup v2, v1,
// both at once, a container that sees only its own part of the hierarchy, and
// the files missing. Built and run by tests/test_memory_limits.py; prints "ok"
// when every check holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/memory.hpp"

namespace fs = std::filesystem;

#define CHECK_EQ(actual, expected)                                                                        \
    do {                                                                                                  \
        const std::uint64_t a = (actual), e = (expected);                                                 \
        if (a != e) {                                                                                     \
            std::printf("check failed at line %d: %s is %llu, expected %llu\n", __LINE__, #actual,        \
                        static_cast<unsigned long long>(a), static_cast<unsigned long long>(e));          \
            std::exit(1);                                                                                 \
        }                                                                                                 \
    } while (0)

static void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A fresh tree: <root>/proc/self/{cgroup,mountinfo}; cgroup files under <root>.
struct Tree {
    fs::path root;
    explicit Tree(const fs::path& base, const char* name) : root(base / name) { fs::create_directories(root); }
    void proc(const std::string& cgroup, const std::string& mountinfo) const {
        write_file(root / "proc/self/cgroup", cgroup);
        write_file(root / "proc/self/mountinfo", mountinfo);
    }
    void limit(const std::string& directory, const std::string& file, const std::string& value) const {
        write_file(root / directory.substr(1) / file, value + "\n");
    }
    std::uint64_t read() const {
        return vesko::cgroup_memory_limit((root / "proc/self").string(), root.string());
    }
};

static const std::string v2_mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
static const std::string v1_mount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path base = argv[1];

    {  // v2: the tightest limit on the way up to the root; "max" is no limit.
        Tree tree(base, "v2");
        tree.proc("0::/user.slice/job\n", v2_mount);
        tree.limit("/sys/fs/cgroup/user.slice/job", "memory.max", "max");
        tree.limit("/sys/fs/cgroup/user.slice", "memory.max", "4000000");
        tree.limit("/sys/fs/cgroup", "memory.max", "9000000");
        CHECK_EQ(tree.read(), 4000000);
        tree.limit("/sys/fs/cgroup/user.slice/job", "memory.max", "2500000");
        CHECK_EQ(tree.read(), 2500000);
    }
    {  // v1: the memory controller's hierarchy; its "unlimited" is a huge number.
        Tree tree(base, "v1");
        tree.proc("5:cpuset:/other\n4:memory:/batch/42\n1:name=systemd:/batch/42\n", v1_mount);
        tree.limit("/sys/fs/cgroup/memory/batch/42", "memory.limit_in_bytes", "7000000");
        tree.limit("/sys/fs/cgroup/memory/batch", "memory.limit_in_bytes", "9223372036854771712");
        tree.limit("/sys/fs/cgroup/cpuset/other", "memory.limit_in_bytes", "1");  // not the memory hierarchy
        CHECK_EQ(tree.read(), 7000000);
    }
    {  // Both mounted (hybrid): the v2 side has no memory controller here.
        Tree tree(base, "hybrid");
        tree.proc("4:memory:/slurm/job7\n0::/slurm/job7\n",
                  v1_mount + "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n");
        tree.limit("/sys/fs/cgroup/memory/slurm/job7", "memory.limit_in_bytes", "6000000");
        CHECK_EQ(tree.read(), 6000000);
        tree.limit("/sys/fs/cgroup/unified/slurm", "memory.max", "5000000");
        CHECK_EQ(tree.read(), 5000000);
    }
    {  // A container sees only its own cgroup, mounted as the root of the file system.
        Tree tree(base, "container");
        tree.proc("0::/kubepods/pod1/c1\n",
                  "40 30 0:26 /kubepods/pod1/c1 /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n");
        tree.limit("/sys/fs/cgroup", "memory.max", "3000000");
        CHECK_EQ(tree.read(), 3000000);
        // A path outside the mounted part (a moved process): the mount point is read.
        tree.proc("0::/elsewhere\n", "40 30 0:26 /kubepods/pod1/c1 /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n");
        CHECK_EQ(tree.read(), 3000000);
    }
    {  // A mount point with a blank in it, written as \040.
        Tree tree(base, "escaped");
        tree.proc("0::/a\n", "30 23 0:26 / /cg\\040root rw - cgroup2 cgroup2 rw\n");
        tree.limit("/cg root/a", "memory.max", "1234567");
        CHECK_EQ(tree.read(), 1234567);
    }
    {  // Nothing to read, or nothing that parses: no limit.
        Tree tree(base, "none");
        CHECK_EQ(tree.read(), UINT64_MAX);
        tree.proc("0::/a\n", v2_mount);
        CHECK_EQ(tree.read(), UINT64_MAX);
        tree.limit("/sys/fs/cgroup/a", "memory.max", "lots");
        CHECK_EQ(tree.read(), UINT64_MAX);
        tree.proc("garbage\n::\n", "short line\n - cgroup2\n");
        CHECK_EQ(tree.read(), UINT64_MAX);
    }
    std::printf("ok\n");
    return 0;
}
