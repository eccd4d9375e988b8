#!/usr/bin/env bash
# Release wheels: builds the manylinux_2_28 wheels for x86_64 and aarch64 with
# Zig, then runs the whole suite with the x86_64 wheel in a fresh venv and with
# the aarch64 wheel under qemu-user (Debian's arm64 CPython).
#   .ci/release_wheels.sh [python]     (the host interpreter, default python3)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-python3}

rm -rf wheelhouse
PYTHON="$python" tools/build_wheels.sh x86_64 aarch64

echo "== the suite with the x86_64 release wheel"
venv=$(mktemp -d)
trap 'rm -rf "$venv"' EXIT
"$python" -m venv "$venv"
"$venv/bin/pip" install -q --disable-pip-version-check "$(ls wheelhouse/*-manylinux_2_28_x86_64.whl)[test]"
"$venv/bin/python" -c 'import vesko_core; print(vesko_core.__file__)'
"$venv/bin/python" -m pytest -q -p no:cacheprovider tests

echo "== the suite with the aarch64 release wheel under qemu"
PYTHON="$python" tools/test_aarch64.sh "$(ls wheelhouse/*-manylinux_2_28_aarch64.whl)"
