#!/usr/bin/env bash
# CI gate: the kernels choose AVX-512, AVX2 or SSE2 code at run time and this
# machine runs only one of them, so the tests of those kernels also run under an
# emulated CPU without AVX-512 (Haswell) and one without AVX at all (Nehalem).
# Usage: .ci/emulated_cpus.sh [python]   (default .venv/bin/python, with vesko-core and the test extra)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}
.ci/provision.sh

simd_tests="tests/test_qubo_energies.py tests/test_ising_norm.py tests/test_logical_graph.py
  tests/test_noisy_runs.py tests/test_statevector.py tests/test_graph_partition.py tests/test_reconstruct.py"
for cpu in Haswell Nehalem; do
  echo "== tests of the vectorised kernels on an emulated $cpu CPU"
  # shellcheck disable=SC2086
  qemu-x86_64 -cpu "$cpu" "$python" -m pytest -q -p no:cacheprovider $simd_tests \
    2> >(grep -v "TCG doesn't support" >&2)
done
