#!/usr/bin/env python3
"""Type-check tools/stub_typing/*.py against the stubs with mypy --strict and pyright.

The usage file holds lines that type checkers must accept and lines they must
reject (each marked with an ignore comment per checker); both checkers report an
ignore comment that is not needed, so a stub that is too narrow or too wide fails.
The stubs checked are the repository's python/vesko_core-stubs,
python/_vesko_core-stubs and python/vesko_core_arrays-stubs, put on the search
path as packages vesko_core, _vesko_core and vesko_core_arrays, so no build or
install is needed; numpy must be installed for its own types.

Run: python tools/check_stub_typing.py   (needs mypy, pyright and node on PATH)
"""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STUBS = {name: ROOT / "python" / f"{name}-stubs" for name in ("vesko_core", "_vesko_core", "vesko_core_arrays")}
USAGE = sorted((ROOT / "tools" / "stub_typing").glob("*.py"))


def run(title, command, env=None):
    print(f"== {title}: {' '.join(command)}", flush=True)
    return subprocess.run(command, env=env, cwd=ROOT).returncode


def main():
    with tempfile.TemporaryDirectory() as tmp:
        search_path = Path(tmp) / "stubs"
        search_path.mkdir()
        for name, stubs in STUBS.items():
            (search_path / name).symlink_to(stubs, target_is_directory=True)

        env = dict(os.environ, MYPYPATH=str(search_path))
        mypy_status = run("mypy", [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                                   "--python-version", "3.10", *map(str, USAGE)], env)

        config = {
            "stubPath": str(search_path),
            "pythonVersion": "3.10",
            "typeCheckingMode": "strict",
            # Each checker honours only its own ignore comments, and reports unneeded ones.
            "enableTypeIgnoreComments": False,
            "reportUnnecessaryTypeIgnoreComment": "error",
            # The usage file imports names only to show they resolve (or do not).
            "reportUnusedImport": "none",
            "reportUnusedClass": "none",
            "reportUnusedExpression": "none",
            # The stubs describe an extension module that is not on this search path.
            "reportMissingModuleSource": "none",
        }
        config_path = Path(tmp) / "pyrightconfig.json"
        config_path.write_text(json.dumps(config))
        pyright_status = run("pyright", [sys.executable, "-m", "pyright", "--pythonpath", sys.executable,
                                         "-p", str(config_path), *map(str, USAGE)])

    failed = [name for name, status in (("mypy", mypy_status), ("pyright", pyright_status)) if status]
    if failed:
        print(f"check_stub_typing: {' and '.join(failed)} disagree with tools/stub_typing/", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
