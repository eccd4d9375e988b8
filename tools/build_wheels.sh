#!/usr/bin/env bash
# Builds the release wheels into wheelhouse/: one cp310-abi3 wheel for each Linux
# architecture (x86_64, aarch64), compiled by Zig against glibc 2.28 with its own
# static libc++, checked by auditwheel and tagged manylinux_2_28.
#
#   tools/build_wheels.sh [x86_64] [aarch64]     (default: both)
#
# Everything it installs goes into a venv in build/wheels/ (untracked, reused by
# later runs along with the build trees); PYTHON picks the host interpreter
# (3.10 or later) whose stable-ABI headers the build uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=${PYTHON:-python3}
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x86_64 aarch64)
glibc=2.28

work="$root/build/wheels"
mkdir -p "$work"
venv="$work/venv/bin"
# Two builds may run at once (the CI gates of the two architectures): they share
# the venv, made and filled under a lock, and keep everything else apart.
(
  flock 9
  [ -x "$work/venv/bin/python" ] || "$python" -m venv "$work/venv"
  "$venv/pip" install -q --disable-pip-version-check "ziglang==0.17.1" "scikit-build-core>=0.11" cmake ninja \
    auditwheel wheel
) 9> "$work/venv.lock"
mkdir -p "$root/wheelhouse"

for arch in "${archs[@]}"; do
  case "$arch" in x86_64 | aarch64) ;; *) echo "unknown architecture: $arch" >&2; exit 2 ;; esac
  target="$arch-linux-gnu.$glibc"
  # CMake takes one program per compiler: a wrapper that runs Zig's clang for the target.
  for tool in cc c++; do
    printf '#!/bin/sh\nexec "%s" -m ziglang %s -target %s "$@"\n' "$venv/python" "$tool" "$target" \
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
  build="$work/build-$arch"
  dist="$work/dist-$arch"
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
done
ls -l "$root"/wheelhouse/*.whl
