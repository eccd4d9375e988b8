#!/usr/bin/env bash
# Runs the whole test suite with one built wheel on CPythons that pyenv offers
# (by default 3.10 to 3.13), each in its own venv with the test extra's dependencies.
# Usage: .ci/interpreters.sh WHEEL [MINOR...]
set -euo pipefail
cd "$(dirname "$0")/.."
wheel=$(realpath "${1:?usage: .ci/interpreters.sh WHEEL [MINOR...]}")
shift
minors=("$@")
[ ${#minors[@]} -gt 0 ] || minors=(3.10 3.11 3.12 3.13)
versions="${PYENV_ROOT:-$HOME/.pyenv}/versions"

failed=()
for minor in "${minors[@]}"; do
  # The newest pyenv build of this minor version (free-threaded "t" builds excluded).
  python=$(ls -d "$versions/$minor".* 2>/dev/null | grep -E "/$minor\.[0-9]+$" | sort -V | tail -n 1 || true)
  if [ -z "$python" ] || [ ! -x "$python/bin/python" ]; then
    echo "skipping CPython $minor: not installed under $versions"
    continue
  fi
  echo "== the test suite on CPython $(basename "$python") with $(basename "$wheel")"
  venv=".venvs/$minor"
  "$python/bin/python" -m venv --clear "$venv"
  # No bytecode up front: the suite compiles what it imports (a third of the install's time).
  "$venv/bin/pip" install -q --no-compile "$wheel[test]"
  # From the repository root, so the tests import the installed wheel, not a build tree.
  # The sources' compile checks (test_build_checks.py) run with the source builds'
  # gates (readme, gcc-newest): a wheel adds nothing to them.
  if ! "$venv/bin/python" -m pytest -q -p no:cacheprovider --ignore=tests/test_build_checks.py; then
    failed+=("$minor")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "the test suite failed on CPython ${failed[*]}"
  exit 1
fi
