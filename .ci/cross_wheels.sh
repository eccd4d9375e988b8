#!/usr/bin/env bash
# CI gate: builds the macOS arm64 and Windows x64 release wheels with
# Zig; tools/build_wheels.sh checks each module's exports, imported
# libraries, libm provenance, architecture and minimum OS version against its
# tag. Then each wheel is audited with abi3audit, the x86_64 modules' code is
# checked for the baseline CPU outside the dispatched kernels, and the macOS
# modules' imports against the oldest macOS their tags name.
#   .ci/cross_wheels.sh [PLATFORM...]     (default: macos-arm64 windows-amd64)
# The macOS x86_64 and Windows on Arm wheels are built and checked the same way
# when named (.ci/cross_wheels.sh macos-x86_64 windows-arm64), as the release
# build does; CI leaves them out to keep within its time (each target costs five
# to six minutes of processor time, half of it Zig's cold runtime). Each check
# they add runs on a target CI builds: the macOS ones on arm64, the x86_64
# baseline-CPU check on Windows x64.
set -euo pipefail
cd "$(dirname "$0")/.."
# The macOS builds take pyconfig.h from Debian's CPython (tools/release/cpython_headers.py).
.ci/apt.sh libpython3.11-dev
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(macos-arm64 windows-amd64)
tools/build_wheels.sh "${platforms[@]}"
venv=build/wheels/venv/bin
# The venv is shared with the Linux builds, which may be running.
flock build/wheels/venv.lock "$venv/pip" install -q --disable-pip-version-check abi3audit capstone
for platform in "${platforms[@]}"; do
  # The wheel's tag, with the macOS floors that pyproject.toml states once.
  tag=$("$venv/python" tools/release/zig_toolchain.py platform "$platform")
  tag=${tag//[-.]/_}
  "$venv/abi3audit" --strict --summary wheelhouse/*-cp310-abi3-"$tag".whl
  case "$platform" in
    macos-x86_64) "$venv/python" tools/release/check_baseline_cpu.py --baseline core2 "build/wheels/build-$platform" ;;
    windows-amd64) "$venv/python" tools/release/check_baseline_cpu.py "build/wheels/build-$platform" ;;
  esac
  case "$platform" in
    macos-*) "$venv/python" tools/release/macos_availability.py wheelhouse/*-cp310-abi3-"$tag".whl ;;
  esac
done
