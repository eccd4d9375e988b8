#!/usr/bin/env bash
# CI gate on the built module: it uses nothing outside the stable ABI
# (abi3audit), exports only its entry point, and only one header sees Python.h.
# The release wheels' tags and exports are checked where they are built.
# Usage: .ci/binary.sh [python]   (default .venv/bin/python, with vesko-core installed)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}
.ci/apt.sh binutils  # nm

so=$("$python" -c 'import vesko_core; print(vesko_core.__file__)')
"$python" -m pip install -q abi3audit
# A bare module carries no wheel tag: its stable-ABI floor is given.
"$(dirname "$python")/abi3audit" --strict --summary --assume-minimum-abi3 3.10 "$so"

exported=$(nm -D --defined-only "$so" | awk '{print $3}')
if [ "$exported" != "PyInit_vesko_core" ]; then
  echo "unexpected exported symbols:"; echo "$exported"; exit 1
fi

# Kernels never see the interpreter: one header includes Python.h.
includes=$(grep -rl --include='*.cpp' --include='*.hpp' -E '#include[[:space:]]*[<"]Python\.h[>"]' src)
if [ "$includes" != "src/binding/python.hpp" ]; then
  echo "Python.h included outside src/binding/python.hpp:"; echo "$includes"; exit 1
fi
echo "$so: stable ABI only, exports PyInit_vesko_core only"
