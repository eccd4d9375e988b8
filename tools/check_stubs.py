"""Checks the installed type stubs against the installed extensions and the support
module with mypy's stubtest.

The submodules of vesko_core are attributes, not importable modules, and the stubs
model them as private stub modules bound to those attributes (`from . import _sim as
sim`), so that type checkers refuse `import vesko_core.sim` as the interpreter does.
stubtest imports every stub module it checks, so each private name is entered in
sys.modules, bound to the runtime submodule, before stubtest looks it up.
Run: python tools/check_stubs.py
"""

import sys
import types

import vesko_core
from mypy import stubtest

# The submodules, as the module lists them.
SUBMODULES = [name for name in vesko_core.__all__ if isinstance(getattr(vesko_core, name), types.ModuleType)]

for name in SUBMODULES:
    sys.modules[f"vesko_core._{name}"] = getattr(vesko_core, name)

# Naming the package checks its submodules too; _vesko_core is the support module
# and vesko_core_arrays the companion module with numpy results.
sys.exit(stubtest.test_stubs(stubtest.parse_options(["vesko_core", "_vesko_core", "vesko_core_arrays"])))
