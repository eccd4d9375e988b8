#!/usr/bin/env bash
# CI gate: the allocation-failure sweep (tools/alloc_failures.py). Every entry of
# vesko_core and vesko_core_arrays is called while the N-th allocation fails,
# for every N the call reaches, on the interpreter's heap
# (_testcapi.set_nomemory) and on the C++ heap (a build whose operator new fails
# on request), once with the N-th allocation failing alone and once with every
# allocation from the N-th on.
# Prints the injection points tried per heap and the faults found; any fault
# fails the gate.
# Usage: .ci/alloc_failures.sh [python]   (a python that has _testcapi and pip)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}

.ci/apt.sh binutils  # nm, readelf
if ! "$python" -c "import _testcapi" 2>/dev/null; then
  echo "$python has no _testcapi module: the interpreter-heap sweep needs it"; exit 1
fi

# The injection build goes to its own directory; it is used for both heaps (its
# allocator does nothing until it is armed). Both modules need the one failing
# allocator, a library installed beside them.
site=build-alloc-failures/site
rm -rf "$site"
"$python" -m pip install -q --no-deps --target "$site" \
  -C cmake.define.VESKO_ALLOC_FAILURE_INJECTION=ON -C build-dir=build-alloc-failures/cmake .
allocator="$site/libvesko_failing_allocator.so"
if ! nm -D --defined-only "$allocator" | grep vesko_alloc_failure_arm >/dev/null; then
  echo "$allocator is not the failing allocator"; exit 1
fi
for so in "$site"/vesko_core.*.so "$site"/vesko_core_arrays.*.so; do
  if ! readelf -d "$so" | grep 'NEEDED.*\[libvesko_failing_allocator\.so\]' >/dev/null; then
    echo "$so is not the allocation-failure build"; exit 1
  fi
done

started=$SECONDS
status=0
for heap in python cxx; do
  for mode in once onward; do
    echo "== $heap heap, $mode"
    PYTHONPATH="$site" "$python" tools/alloc_failures.py --heap "$heap" --mode "$mode" || status=1
  done
done
echo "allocation-failure sweep: $((SECONDS - started)) s"
exit $status
