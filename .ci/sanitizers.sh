#!/usr/bin/env bash
# CI gate: the whole test suite, then a short fuzz campaign, against an
# AddressSanitizer + UndefinedBehaviorSanitizer build of both modules
# (vesko_core and vesko_core_arrays). Any sanitizer
# report, in the test process or in a child process it starts, fails the gate.
# Usage: .ci/sanitizers.sh [python]   (the venv python that has the test dependencies)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}

# Still no contraction into fused multiply-adds: the CMake target adds -ffp-contract=off.
# CXXFLAGS (CI's -Werror) still applies: these flags replace what CMake would take from it.
# -O1 with no build type's flags after it: at -O2 the sanitized build took two thirds
# more processor time to compile, and the suite ran only 7% faster on it.
# The statevector's blocks hold 2^3 amplitudes in this build, so that every gate of
# the suite's circuits crosses block boundaries under the sanitizers' eyes.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1 -DNDEBUG -DVESKO_TEST_BLOCK_QUBITS=3 ${CXXFLAGS:-}"

runtime_library() {
  local path
  path=$(readlink -f "$(gcc -print-file-name="$1")")
  [ -f "$path" ] && echo "$path"
}
.ci/apt.sh libasan8 libubsan1 binutils  # the runtimes GCC 12 links; nm
libasan=$(runtime_library libasan.so)
libstdcxx=$(runtime_library libstdc++.so)

# The sanitized module and its package go to their own directory, put first on the
# path for the tests only; the venv keeps its ordinary build.
site=build-sanitizers/site
rm -rf "$site"
"$python" -m pip install -q --no-deps --target "$site" \
  -C "cmake.define.CMAKE_CXX_FLAGS=$sanitize" -C cmake.build-type=None -C build-dir=build-sanitizers/cmake .
for so in "$site"/vesko_core.*.so "$site"/vesko_core_arrays.*.so; do
  # grep reads all of nm's output: with -q it could stop early and fail the pipe.
  if ! nm -D "$so" | grep __asan_init >/dev/null; then
    echo "$so is not an AddressSanitizer build"; exit 1
  fi
done

logs=$(mktemp -d)
# The runtime must come first, and libstdc++ must be loaded when it starts so that
# it can intercept exceptions thrown from the module. CPython's own allocations at
# exit are not leaks of ours. Allocation failures return null (MemoryError) as
# they would without the sanitizer. PYTHONMALLOC=malloc gives each Python object
# its own heap block, so overflows into neighbouring objects are caught.
sanitized() {
  env LD_PRELOAD="$libasan $libstdcxx" \
      ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:halt_on_error=1:log_path=$logs/asan" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan" \
      PYTHONMALLOC=malloc \
      VESKO_TEST_UNDER_SANITIZER=1 \
      PYTHONPATH="$PWD/$site" \
      "$python" "$@"
}

status=0
# Less the tests whose outcome no build changes (compile and configure checks, a peer's
# computation), and less the tests that fork the test process with multiprocessing's
# fork start method: GCC 12's sanitizer runtime takes no allocator lock around fork(),
# so a child forked while another thread held one waits on it for ever (seen in
# pickle.dumps in a ProcessPoolExecutor worker). That says nothing of the module, and
# those tests run in every uninstrumented gate; the spawn and forkserver cases stay.
sanitized -m pytest -q -p no:cacheprovider -m "not same_on_every_build and not fork_start_method" tests || status=$?
# A short fuzz campaign against the same build: hostile arguments that the
# ordinary build survives by luck show up here as reports.
if [ "$status" = 0 ]; then
  sanitized tools/fuzz --seconds 30 || status=$?
fi

# Reports of child processes land here too, even when their test passed.
if grep -lE "ERROR: |runtime error:" "$logs"/* 2>/dev/null; then
  cat "$logs"/*
  echo "sanitizer reports above"; exit 1
fi
exit "$status"
