#!/usr/bin/env bash
# Builds the release wheels into wheelhouse/, one cp310-abi3 wheel per platform,
# all cross-compiled here by Zig's clang with Zig's own static libc++:
#
#   x86_64, aarch64   Linux against glibc 2.28, checked by auditwheel and tagged
#                     manylinux_2_28
#   macos-arm64       macOS 11.0 and later (macosx_11_0_arm64)
#   macos-x86_64      macOS 10.15 and later (macosx_10_15_x86_64)
#                     (the floors pyproject.toml states for cibuildwheel too,
#                     read from there by tools/release/zig_toolchain.py)
#   windows-amd64     Windows x64 against the UCRT (win_amd64)
#   windows-arm64     Windows on Arm against the UCRT (win_arm64)
#
#   tools/build_wheels.sh [PLATFORM...]     (default: all of them)
#
# Each module's own sources are compiled as a unity build, CMakeLists.txt's default
# (a few merged units: half the compile time; the kernel and binding libraries
# keep one object per source). Each module is checked before its wheel reaches wheelhouse/
# (tools/check_wheel_binary.py: exports, imported libraries, where each libm
# function comes from, architecture and minimum OS version against the tag).
# Everything it installs goes into a venv in build/wheels/ (untracked, reused by
# later runs along with the build trees). PYTHON picks the host interpreter (3.10
# or later) whose stable-ABI headers the Linux builds use; the macOS and Windows
# builds use CPython's own headers for those platforms
# (tools/release/cpython_headers.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-python3}
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(x86_64 aarch64 macos-arm64 macos-x86_64 windows-amd64 windows-arm64)
glibc=2.28

work="$root/build/wheels"
mkdir -p "$work"
venv="$work/venv/bin"
# Several builds may run at once (the CI gates of the Linux architectures and of
# macOS and Windows): they share
# the venv, made and filled under a lock, and keep everything else apart.
(
  flock 9
  [ -x "$work/venv/bin/python" ] || "$python" -m venv "$work/venv"
  "$venv/pip" install -q --disable-pip-version-check "ziglang==0.17.1" "scikit-build-core>=0.11" cmake ninja \
    auditwheel wheel "lief>=0.16" 'tomli; python_version < "3.11"'
) 9> "$work/venv.lock"
mkdir -p "$root/wheelhouse"
# Flags of the Linux builds (the others' are in tools/release/zig_toolchain.py, with
# the reasons for each). No debug information: a third less compile time. An
# optimisation level of its own for CMake's compiler checks, which would otherwise
# build Zig's runtime libraries once more in debug mode.
zig_flags="-g0 -O2"

build_linux() {
  local arch=$1
  local target="$arch-linux-gnu.$glibc"
  # CMake takes one program per compiler: a wrapper that runs Zig's clang for the
  # target, with the flags every build here shares ($zig_flags, above).
  for tool in cc c++; do
    printf '#!/bin/sh\nexec "%s" -m ziglang %s -target %s %s "$@"\n' "$venv/python" "$tool" "$target" "$zig_flags" \
      > "$work/zig-$tool-$arch"
    chmod +x "$work/zig-$tool-$arch"
  done
  cat > "$work/toolchain-$arch.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER "$work/zig-cc-$arch")
set(CMAKE_CXX_COMPILER "$work/zig-c++-$arch")
EOF
  echo "== building the $arch wheel with zig c++ -target $target"
  local build="$work/build-$arch" dist="$work/dist-$arch" wheel policy
  rm -rf "$dist"
  # _PYTHON_HOST_PLATFORM names the target platform for the wheel tag.
  _PYTHON_HOST_PLATFORM="linux-$arch" PATH="$venv:$PATH" \
    "$venv/pip" wheel -q --disable-pip-version-check --no-build-isolation --no-deps -w "$dist" \
    -C "cmake.define.CMAKE_TOOLCHAIN_FILE=$work/toolchain-$arch.cmake" -C cmake.define.VESKO_FORWARD_LIBM=ON \
    -C "build-dir=$build" "$root"
  wheel=$(ls "$dist"/*-cp310-abi3-linux_"$arch".whl)

  "$venv/python" "$root/tools/check_wheel_binary.py" "$wheel" "$build"

  PATH="$venv:$PATH" "$venv/auditwheel" show "$wheel" | tee "$dist/show.txt"
  # Nothing to graft (auditwheel repair only knows the host's architecture):
  # check that the glibc symbol versions allow manylinux_2_28, then retag.
  policy=$(tr '\n' ' ' < "$dist/show.txt" | grep -o 'platform tag: *"manylinux_2_[0-9]*' | grep -o '[0-9]*$')
  if [ -z "$policy" ] || [ "$policy" -gt 28 ]; then
    echo "the $arch wheel does not meet manylinux_2_28" >&2; exit 1
  fi
  "$venv/wheel" tags --remove --platform-tag "manylinux_2_28_$arch" "$wheel" >/dev/null
  rm -f "$root"/wheelhouse/*-manylinux_2_28_"$arch".whl
  mv "$dist"/*-manylinux_2_28_"$arch".whl "$root/wheelhouse/"
}

# macOS and Windows: the target's interpreter headers, a CMake toolchain for the
# target with Zig's archiver (tools/release/zig_toolchain.py, which cibuildwheel's
# macOS builds use too), and the wheel tagged for the target directly.
build_cross() {
  local platform=$1 system host_platform headers machine="" flags
  case "$platform" in
    macos-*) system=Darwin ;;
    windows-amd64) system=Windows machine=i386:x86-64 ;;
    windows-arm64) system=Windows machine=arm64 ;;
  esac
  host_platform=$("$venv/python" "$root/tools/release/zig_toolchain.py" platform "$platform")
  headers=$root/build/cpython/$([ "$system" = Darwin ] && echo macos || echo windows)
  flags=$("$venv/python" "$root/tools/release/zig_toolchain.py" write "$platform" "$work")
  echo "== checking the $platform interpreter headers (tools/release/abi_probe.cpp)"
  "$venv/python" -m ziglang c++ $flags -std=c++20 -c -o "$work/abi_probe.o" \
    -I"$root/src" -I"$headers/include" "$root/tools/release/abi_probe.cpp"
  local defines=(-C "cmake.define.Python_INCLUDE_DIR=$headers/include")
  if [ "$system" = Windows ]; then
    # python3.dll's import library, and the UCRT's math functions linked first.
    "$venv/python" -m ziglang dlltool -d "$headers/python3.def" -l "$work/python3-$platform.lib" -m "$machine"
    "$venv/python" -m ziglang dlltool -d "$root/tools/release/ucrt_math.def" -l "$work/ucrt-math-$platform.lib" \
      -m "$machine"
    defines+=(-C "cmake.define.Python_SABI_LIBRARY=$work/python3-$platform.lib" -C cmake.define.Python_SOSABI=
      -C "cmake.define.VESKO_UCRT_MATH_LIBRARY=$work/ucrt-math-$platform.lib")
  fi
  echo "== building the $platform wheel with zig c++ $flags"
  local build="$work/build-$platform" dist="$work/dist-$platform" tag=${host_platform//[-.]/_} wheel
  rm -rf "$dist"
  CMAKE_GENERATOR=Ninja _PYTHON_HOST_PLATFORM="$host_platform" PATH="$venv:$PATH" \
    "$venv/pip" wheel -q --disable-pip-version-check --no-build-isolation --no-deps -w "$dist" \
    -C "cmake.define.CMAKE_TOOLCHAIN_FILE=$work/toolchain-$platform.cmake" "${defines[@]}" \
    -C cmake.python-hints=false -C install.strip=false -C "build-dir=$build" "$root"
  wheel=$(ls "$dist"/*-cp310-abi3-"$tag".whl)
  "$venv/python" "$root/tools/check_wheel_binary.py" "$wheel" "$build"
  rm -f "$root"/wheelhouse/*-"$tag".whl
  mv "$wheel" "$root/wheelhouse/"
}

cross=0
for platform in "${platforms[@]}"; do
  case "$platform" in
    x86_64 | aarch64) ;;
    macos-arm64 | macos-x86_64 | windows-amd64 | windows-arm64) cross=1 ;;
    *) echo "unknown platform: $platform" >&2; exit 2 ;;
  esac
done
[ "$cross" = 0 ] || "$venv/python" "$root/tools/release/cpython_headers.py" "$root/build"

for platform in "${platforms[@]}"; do
  case "$platform" in
    x86_64 | aarch64) build_linux "$platform" ;;
    *) build_cross "$platform" ;;
  esac
done
ls -l "$root"/wheelhouse/*.whl
