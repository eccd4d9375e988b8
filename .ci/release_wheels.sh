#!/usr/bin/env bash
# CI gate: builds the manylinux_2_28 release wheel of each architecture with Zig
# (tools/build_wheels.sh checks its exports, libm use and glibc versions), then
# audits it with abi3audit. The suites that run them are gates of their own.
#   .ci/release_wheels.sh [python] ARCH...     (python: the host interpreter, default python3)
set -euo pipefail
cd "$(dirname "$0")/.."
python=python3
case "${1:-}" in x86_64 | aarch64 | "") ;; *) python=$1; shift ;; esac
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x86_64 aarch64)

PYTHON="$python" tools/build_wheels.sh "${archs[@]}"
venv=build/wheels/venv/bin
# The venv is shared with a build of the other architecture that may be running.
flock build/wheels/venv.lock "$venv/pip" install -q --disable-pip-version-check abi3audit
for arch in "${archs[@]}"; do
  "$venv/abi3audit" --strict --summary wheelhouse/*-manylinux_2_28_"$arch".whl
done
