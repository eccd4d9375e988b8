#!/usr/bin/env bash
# CI gate on the instructions per call of every entry with a loop, counted by
# callgrind and compared with benchmarks/instruction_counts.json: fails when any
# count grows by more than 2%. Run with the python that has vesko_core installed
# (the build `pip install .` makes; the baseline is for that build).
# Re-baseline on purpose: python3 benchmarks/instruction_counts.py --update
set -euo pipefail
py="${1:-python3}"
cd "$(dirname "$0")/.."
# Absolute, not resolved (a venv's python is a link): the count runs from /tmp.
case "$py" in */*) py="$(cd "$(dirname "$py")" && pwd)/$(basename "$py")" ;; esac

.ci/apt.sh valgrind

# From outside the source tree, so the installed module is the one counted.
(cd /tmp && "$py" "$OLDPWD/benchmarks/instruction_counts.py" --python "$py")
