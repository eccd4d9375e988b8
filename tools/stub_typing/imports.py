"""The submodules are attributes of vesko_core, not importable modules, as at run time.

Kept apart from usage.py: pyright treats a failed submodule import as shadowing the
attribute of the same name in the whole file.
"""

import vesko_core.ecc  # type: ignore[import-not-found]  # pyright: ignore[reportMissingImports]
from vesko_core.sim import LogicalGraph  # type: ignore[import-not-found]  # pyright: ignore[reportMissingImports, reportUnknownVariableType]
