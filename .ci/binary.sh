#!/usr/bin/env bash
# CI gate on the built modules, vesko_core and vesko_core_arrays: each uses
# nothing outside the stable ABI (abi3audit) and exports only its entry point,
# and only one header sees Python.h. The release wheels' tags and exports are
# checked where they are built.
# Usage: .ci/binary.sh [python]   (default .venv/bin/python, with vesko-core installed)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}
case "$python" in */*) python="$(cd "$(dirname "$python")" && pwd)/$(basename "$python")" ;; esac  # a venv's, kept
.ci/apt.sh binutils  # nm

"$python" -m pip install -q abi3audit
for module in vesko_core vesko_core_arrays; do
  # From outside the checkout, so that the installed module is the one checked.
  so=$(cd /tmp && "$python" -c "import importlib.util; print(importlib.util.find_spec('$module').origin)")
  # A bare module carries no wheel tag: its stable-ABI floor is given.
  "$(dirname "$python")/abi3audit" --strict --summary --assume-minimum-abi3 3.10 "$so"
  exported=$(nm -D --defined-only "$so" | awk '{print $3}')
  if [ "$exported" != "PyInit_$module" ]; then
    echo "$so: unexpected exported symbols:"; echo "$exported"; exit 1
  fi
  echo "$so: stable ABI only, exports PyInit_$module only"
done

# Kernels never see the interpreter: one header includes Python.h, in the sources
# and in the tools' and tests' native code alike.
includes=$(grep -rl --include='*.cpp' --include='*.hpp' -E '#include[[:space:]]*[<"]Python\.h[>"]' src tools tests)
if [ "$includes" != "src/binding/python.hpp" ]; then
  echo "Python.h included outside src/binding/python.hpp:"; echo "$includes"; exit 1
fi
