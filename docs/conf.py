"""Sphinx configuration of the vesko_core documentation.

The site documents the installed extension module: autodoc reads the runtime
docstrings, the local extension `vesko_docs` fills in the class, method and
attribute docs the runtime cannot carry from the type stubs, and every example
and plot is computed by running the module while the site is built.
"""

import logging
import sys
from pathlib import Path

DOCS = Path(__file__).resolve().parent
sys.path.insert(0, str(DOCS / "_ext"))

project = "vesko_core"
author = "The vesko_core developers"
copyright = "2026, The vesko_core developers"

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.napoleon",
    "matplotlib.sphinxext.plot_directive",
    "vesko_docs",
    "performance_plots",
]

# The stubs of the module, read for docstrings the runtime does not carry.
vesko_stub_dir = str(DOCS.parent / "python" / "vesko_core-stubs")

html_theme = "furo"
html_title = "vesko_core"
templates_path = []
html_static_path = ["_static"]
exclude_patterns = ["_build"]
nitpicky = False

autodoc_member_order = "bysource"
autodoc_typehints = "none"
napoleon_google_docstring = True
napoleon_numpy_docstring = False

# Plots are drawn by running the module at build time.
plot_include_source = True
plot_html_show_source_link = False
plot_html_show_formats = False
plot_formats = [("png", 110)]
plot_rcparams = {"figure.figsize": (6.4, 4.2), "axes.grid": True, "grid.alpha": 0.3}
default_role = "literal"

# Examples that use Qiskit should not fill the build log with its pass timings.
for noisy in ("qiskit", "qiskit_addon_cutting", "qiskit_aer", "qiskit_ibm_runtime", "stevedore"):
    logging.getLogger(noisy).setLevel(logging.WARNING)
