#!/usr/bin/env bash
# CI gate: builds the documentation site with warnings as errors. Every example
# and plot on the site runs against the installed module while it is built, so
# a failing example or a broken reference fails the gate.
# Usage: .ci/docs.sh [python]   (default .venv/bin/python, with vesko-core installed)
set -euo pipefail
cd "$(dirname "$0")/.."
python="${1:-.venv/bin/python}"
case "$python" in
  */*) python="$(cd "$(dirname "$python")" && pwd)/$(basename "$python")" ;;
  *) python="$(command -v "$python")" ;;
esac

# The docs extra's packages, without building the module again when it is
# already installed.
if "$python" -c 'import vesko_core, tomllib' 2>/dev/null; then
  "$python" -c 'import tomllib; print("\n".join(tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["docs"]))' \
    > /tmp/vesko-docs-requirements.txt
  "$python" -m pip install -q -r /tmp/vesko-docs-requirements.txt
else
  "$python" -m pip install -q '.[docs]'
fi

rm -rf docs/_build
start=$(date +%s)
# From outside the checkout, so that the installed module is the one documented.
root="$PWD"
(cd /tmp && MPLBACKEND=Agg "$python" -m sphinx -W --keep-going -b html "$root/docs" "$root/docs/_build/html")
echo "documentation built in $(( $(date +%s) - start )) s: docs/_build/html/index.html"
