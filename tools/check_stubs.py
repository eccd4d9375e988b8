"""Checks the installed type stubs against the installed extension with mypy's stubtest.

The submodules of vesko_core are attributes, not importable modules, so they are
entered in sys.modules under their dotted names before stubtest looks them up.
Run: python tools/check_stubs.py
"""

import sys

import vesko_core
from mypy import stubtest

SUBMODULES = ("sim", "analog", "ecc", "cutting")

for name in SUBMODULES:
    sys.modules[f"vesko_core.{name}"] = getattr(vesko_core, name)

# Naming the package checks its submodules too.
sys.exit(stubtest.test_stubs(stubtest.parse_options(["vesko_core"])))
