#!/usr/bin/env bash
# Runs the whole test suite with one built wheel on one of Debian unstable's
# CPythons, in the chroot of .ci/debian_unstable.sh, in a venv of its own with the
# test extra's dependencies.
#   .ci/unstable_suite.sh [--without PACKAGE]... WHEEL PYTHON [OPTION...]
# PYTHON is the chroot's interpreter (python3.14, python3.14-dbg, python3.15); the
# OPTIONs go to it before `-m pytest`, and `-X dev` also reaches the suite's own
# subprocesses (PYTHONDEVMODE). --without leaves a test dependency out of the venv.
set -euo pipefail
cd "$(dirname "$0")/.."
without=()
while [ "${1:-}" = --without ]; do without+=("$2"); shift 2; done
wheel=${1:?usage: .ci/unstable_suite.sh [--without PACKAGE]... WHEEL PYTHON [OPTION...]}
python=${2:?usage: .ci/unstable_suite.sh [--without PACKAGE]... WHEEL PYTHON [OPTION...]}
shift 2
wheel=$(realpath --relative-to=. "$wheel")
case "$wheel" in ../* | /*) echo "the wheel must lie inside the repository: $wheel" >&2; exit 2 ;; esac

dev_mode=
[[ " $* " == *" -X dev "* ]] && dev_mode=1

.ci/debian_unstable.sh run bash -euo pipefail -c '
  wheel=$1 python=$2 dev_mode=$3 without=$4; shift 4
  venv=/venvs/$python
  echo "== the test suite on $($python -c "import sys; print(sys.version.split()[0] + sys.abiflags)") ($python $*) with $(basename "$wheel")"
  $python -m venv --clear "$venv"
  # The test extra from pyproject.toml, less the packages left out.
  requirements=$("$venv/bin/python" - "$without" <<EOF
import re, sys, tomllib
left_out = set(sys.argv[1].split())
extra = tomllib.load(open("/repo/pyproject.toml", "rb"))["project"]["optional-dependencies"]["test"]
print("\n".join(r for r in extra if re.match(r"[A-Za-z0-9_.-]+", r).group() not in left_out))
EOF
)
  [ -z "$without" ] || echo "left out of the venv: $without"
  mapfile -t requirements <<< "$requirements"
  # Wheels only: a dependency without a wheel for this interpreter fails the install
  # at once (or pip takes its newest release that has one) instead of compiling.
  # No bytecode up front (the suite compiles what it imports), and none of the
  # warnings a debug interpreter shows for pip itself.
  PYTHONWARNINGS=ignore "$venv/bin/pip" install -q --no-compile --only-binary=:all: "/repo/$wheel" "${requirements[@]}"
  cd /repo
  # From the repository root, so the tests import the installed wheel, not a build tree.
  # The compile checks of the sources (test_build_checks.py) run with the source builds.
  if [ -n "$dev_mode" ]; then export PYTHONDEVMODE=1; fi
  "$venv/bin/python" "$@" -m pytest -q -rs -p no:cacheprovider --ignore=tests/test_build_checks.py
' suite "$wheel" "$python" "$dev_mode" "${without[*]}" "$@"
