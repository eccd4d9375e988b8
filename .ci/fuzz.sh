#!/usr/bin/env bash
# CI gate: a bounded fuzz campaign with a fresh seed, then the leak check.
# The campaign prints its seed first; `python tools/fuzz --replay SEED` re-runs
# any case it reports. Usage: .ci/fuzz.sh [python]   (the venv python with vesko_core installed)
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-.venv/bin/python}

"$python" tools/fuzz --seconds 30
"$python" tools/leak_check.py --calls 2000
