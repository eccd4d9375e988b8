#!/usr/bin/env bash
# CI gate: the kernels choose AVX-512, AVX2 or SSE2 code at run time and this
# machine runs only one of them, the widest its CPU has, in every other gate; so
# the tests of those kernels also run under the emulated CPUs whose code the host
# does not choose: Haswell (AVX2, no AVX-512) and Nehalem (SSE2, no AVX). qemu
# emulates no AVX-512: an AVX-512 host is the only place those kernels run.
# Usage: .ci/emulated_cpus.sh [python]   (default .venv/bin/python, with vesko-core and the test extra)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}
.ci/apt.sh qemu-user

# The tests of the vectorised kernels, by entry, in tests/emulated_cpu_tests.py
# (the suite names a vectorised kernel's entry that has none there).
simd_tests=$("$python" tests/emulated_cpu_tests.py)
# The largest statevector's test checks that 24 qubits fit and spends its time
# building a 2^24-item result list, which no CPU feature changes.
largest_state=tests/test_statevector.py::test_largest_state_is_reachable_and_starts_at_basis_zero
if grep -qw avx512f /proc/cpuinfo; then
  host=AVX-512 cpus=(Haswell Nehalem)
elif grep -qw avx2 /proc/cpuinfo; then
  host=AVX2 cpus=(Nehalem)
else
  host=SSE2 cpus=(Haswell)
fi
echo "== this host runs the $host kernels in the other gates"
for cpu in "${cpus[@]}"; do
  echo "== tests of the vectorised kernels on an emulated $cpu CPU"
  # shellcheck disable=SC2086
  qemu-x86_64 -cpu "$cpu" "$python" -m pytest -q -p no:cacheprovider $simd_tests \
    --deselect "$largest_state" -m "not same_on_every_build" 2> >(grep -v "TCG doesn't support" >&2)
done
