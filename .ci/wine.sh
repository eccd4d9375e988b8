#!/usr/bin/env bash
# CI gate: the kernels of the Windows x64 wheel run under Debian's Wine. Two
# native programs, without Python, are built from the kernel library of the
# windows-amd64 wheel's build (build/wheels/build-windows-amd64, left by the
# cross-wheels gate) and run under wine64: the thread pool's own check
# (tests/native/thread_pool_check.cpp), and the kernels on fixed inputs
# (tests/native/kernels_driver.cpp), whose output is compared, kernel by kernel,
# with the same program built from the Linux x86_64 wheel's kernel library
# (tools/release/compare_kernel_runs.py says how each kernel is compared).
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/apt.sh wine64
start=$(date +%s)
venv=build/wheels/venv/bin
windows_build=build/wheels/build-windows-amd64
linux_build=build/wheels/build-x86_64
for library in "$windows_build/libvesko_kernels.a" "$linux_build/libvesko_kernels.a"; do
  [ -f "$library" ] || { echo "no $library: build the wheels first (tools/build_wheels.sh x86_64 windows-amd64)"; exit 1; }
done
# Debian installs the launcher off PATH.
wine=$(dpkg -L wine64 | grep -E '/wine/wine64$')
work=build/wine
mkdir -p "$work"

# Built as the wheels' kernels are: the same flags for the driver's own code,
# and on Windows the UCRT's math functions ahead of Zig's runtime, each named by
# an object of the program's own (the file the wheel's build made for its modules).
root=$PWD
flags=(-std=c++20 -O2 -ffp-contract=off -fno-math-errno -Wall -Wextra -Werror "-I$root/src")
# As tools/build_wheels.sh compiles for each target, and from the wheel's build
# directory as its links run: Zig's cache keys for its runtime libraries depend
# on the working directory too, and from the repository root it would build its
# MinGW runtime again (two minutes) instead of taking the one the wheel's build made.
zig() { "$root/$venv/python" -m ziglang "$@"; }
windows=(-target x86_64-windows-gnu -mcpu=baseline -g0)
(
  cd "$windows_build"
  zig c++ "${windows[@]}" "${flags[@]}" "$root/tests/native/kernels_driver.cpp" ucrt_math_references.cpp \
    libvesko_kernels.a ../ucrt-math-windows-amd64.lib -o "$root/$work/kernels_driver.exe"
  zig c++ "${windows[@]}" "${flags[@]}" "$root/tests/native/thread_pool_check.cpp" libvesko_kernels.a \
    -o "$root/$work/thread_pool_check.exe"
)
(
  cd "$linux_build"
  zig c++ -target x86_64-linux-gnu.2.28 -g0 "${flags[@]}" "$root/tests/native/kernels_driver.cpp" \
    "$root/tools/release/forward_libm.cpp" libvesko_kernels.a -ldl -o "$root/$work/kernels_driver"
)
echo "== built in $(( $(date +%s) - start )) s"

# A prefix of its own under build/, made on the first run (wineboot); no Mono
# or Gecko, which console programs never need.
export WINEPREFIX=$PWD/$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
phase=$(date +%s)
"$wine" wineboot --init >/dev/null 2>&1 || true
echo "== Wine $("$wine" --version) prefix ready in $(( $(date +%s) - phase )) s"

phase=$(date +%s)
"$wine" "$work/thread_pool_check.exe" > "$work/thread_pool_check.out"
tr -d '\r' < "$work/thread_pool_check.out"
grep -q '^ok ' "$work/thread_pool_check.out"
"$work/kernels_driver" > "$work/linux.out"
"$wine" "$work/kernels_driver.exe" > "$work/windows.out"
echo "== ran in $(( $(date +%s) - phase )) s"
grep '^#' "$work/linux.out" | sed 's/^/Linux /'
tr -d '\r' < "$work/windows.out" | grep '^#' | sed 's/^/Windows under Wine /'
"$venv/python" tools/release/compare_kernel_runs.py "$work/linux.out" "$work/windows.out" "Windows under Wine"
echo "== the Wine gate took $(( $(date +%s) - start )) s"
