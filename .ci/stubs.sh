#!/usr/bin/env bash
# CI gate for the type stubs, run with the venv python that has vesko_core and the
# test extra installed: stubtest finds the stubs and the module in agreement, and
# mypy --strict and pyright accept and refuse the calls in tools/stub_typing/ as the
# runtime does. (That the stub docstrings equal what tools/gen_stubs.py generates is
# a test of the suite, tests/test_docstrings.py.)
set -euo pipefail
py="${1:?usage: .ci/stubs.sh VENV_PYTHON}"
py="$(cd "$(dirname "$py")" && pwd)/$(basename "$py")"  # absolute, not resolved: keep the venv
cd "$(dirname "$0")/.."

# pyright runs on node; the Python package finds node on PATH (it cannot fetch one here).
.ci/apt.sh nodejs
"$py" -m pip install -q 'pyright>=1.1.400' typing_extensions

(cd /tmp && "$py" "$OLDPWD/tools/check_stubs.py")
"$py" tools/check_stub_typing.py
