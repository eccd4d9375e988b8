#!/usr/bin/env bash
# Builds the module from source with the newest GCC of the Debian unstable chroot
# (.ci/debian_unstable.sh) under -Werror, as `pip install` does for a user of a
# current distribution, and runs the whole test suite against that build on the
# chroot's CPython 3.14.
#   .ci/newest_gcc.sh [PYTHON]      (default python3.14)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-python3.14}

.ci/debian_unstable.sh run bash -euo pipefail -c '
  python=$1
  gxx=$(ls /usr/bin/g++-[0-9]* | sort -V | tail -n 1)
  echo "== building the module with $($gxx --version | head -n 1) under -Werror, for $python"
  venv=/venvs/newest-gcc
  $python -m venv --clear "$venv"
  # The build runs in a temporary folder of its own, so the checkout is only read.
  CXX=$gxx CXXFLAGS="-Werror${CXXFLAGS:+ $CXXFLAGS}" PYTHONWARNINGS=ignore \
    "$venv/bin/pip" install -q --no-compile --only-binary=:all: --no-binary=vesko-core "/repo[test]"
  module=$("$venv/bin/python" -c "import vesko_core; print(vesko_core.__file__)")
  # The compiler records itself in the binary: check that the build used it.
  version=$($gxx -dumpfullversion)
  readelf -p .comment "$module" | grep -F "GCC: " | grep -qF " $version" ||
    { echo "$module was not built by $gxx:"; readelf -p .comment "$module"; exit 1; }
  cd /repo
  "$venv/bin/python" -m pytest -q -rs -p no:cacheprovider
' newest-gcc "$python"
