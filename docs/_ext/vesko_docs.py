"""Local Sphinx extension of the vesko_core documentation.

- Docstrings from the type stubs: the runtime leaves most class docstrings
  empty and cannot carry docstrings for every method and attribute; the stub
  docstring of the same qualified name (``vesko_core.ecc.SurfaceCodePatch``) holds
  the runtime text followed by the rest, so it is used wherever it exists. An
  object of the module with no docstring anywhere fails the build.
- ``.. vesko-api:: module``: documents every object of a module's ``__all__``,
  in registration order, so the reference cannot miss one, after the module's
  docstring from the stubs (the runtime modules carry none). Every submodule must
  have its page (docs/api/<name>.rst), or the build fails.
- ``.. vesko-run::``: runs its Python code while the page is built and shows the
  code followed by what it printed; an exception fails the build. Blocks of one
  page share a namespace, like cells of a notebook. With ``:script:`` the block
  runs alone as a script file in a fresh interpreter (so ``if __name__ ==
  "__main__":`` and process pools that pickle its functions work), with the
  repository's ``examples/`` importable; a non-zero exit fails the build.
"""

from __future__ import annotations

import ast
import contextlib
import inspect
import io
import os
import subprocess
import sys
import tempfile
import textwrap
import traceback
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import directives
from docutils.statemachine import StringList
from sphinx.errors import ExtensionError
from sphinx.util import logging
from sphinx.util.docutils import SphinxDirective

logger = logging.getLogger(__name__)

# ---------------------------------------------------------------------------
# Docstrings from the stubs


def stub_modules(stub_dir: Path, package: str) -> dict[Path, str]:
    """Each stub file and the runtime module it declares: ``__init__.pyi`` is the
    package, and ``from . import _ecc as ecc`` there makes ``_ecc.pyi`` the
    package's attribute ``ecc``."""
    init = stub_dir / "__init__.pyi"
    found = {init: package}
    for node in ast.parse(init.read_text(encoding="utf-8")).body:
        if isinstance(node, ast.ImportFrom) and node.module is None and node.level == 1:
            for alias in node.names:
                found[stub_dir / f"{alias.name}.pyi"] = f"{package}.{alias.asname or alias.name}"
    return found


def stub_docstrings(stub_dir: Path, package: str = "vesko_core") -> dict[str, str]:
    """Maps the qualified name of every module, function, class, method and
    attribute declared in the stubs ("vesko_core.ecc.SurfaceCodePatch.logical_x")
    to its stub docstring."""
    found: dict[str, str] = {}

    def body_docs(body: list[ast.stmt], prefix: str, nested: bool) -> None:
        for k, node in enumerate(body):
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                doc = ast.get_docstring(node)
                if doc and prefix + node.name not in found:  # a property's getter, not its setter
                    found[prefix + node.name] = doc
                if isinstance(node, ast.ClassDef) and not nested:
                    body_docs(node.body, f"{prefix}{node.name}.", True)
            elif isinstance(node, (ast.AnnAssign, ast.Assign)) and k + 1 < len(body):
                # An attribute docstring: a string literal right after the assignment.
                follower = body[k + 1]
                if (isinstance(follower, ast.Expr) and isinstance(follower.value, ast.Constant)
                        and isinstance(follower.value.value, str)):
                    targets = [node.target] if isinstance(node, ast.AnnAssign) else node.targets
                    for target in targets:
                        if isinstance(target, ast.Name):
                            found.setdefault(prefix + target.id, inspect.cleandoc(follower.value.value))

    for path, module in stub_modules(stub_dir, package).items():
        if not path.is_file():
            raise ExtensionError(f"vesko_docs: {path.name} is imported by __init__.pyi but does not exist")
        tree = ast.parse(path.read_text(encoding="utf-8"), filename=str(path))
        doc = ast.get_docstring(tree)
        if doc:
            found[module] = doc
        body_docs(tree.body, module + ".", False)
    return found


def escape_plain_text(lines: list[str]) -> list[str]:
    """The docstrings are plain text, read in a terminal: |x| and a lone * are not markup.

    Doctest blocks and literal blocks (after a line ending in "::") stay as written.
    """
    result = []
    literal_indent = None  # indentation of the paragraph that opened a literal block
    in_doctest = False
    for line in lines:
        stripped = line.strip()
        indent = len(line) - len(line.lstrip())
        if literal_indent is not None and stripped and indent <= literal_indent:
            literal_indent = None
        if stripped.startswith(">>>"):
            in_doctest = True
        elif not stripped:
            in_doctest = False
        if in_doctest or literal_indent is not None:
            result.append(line)
            continue
        result.append(line.replace("\\", "\\\\").replace("|", "\\|").replace("*", "\\*"))
        if stripped.endswith("::"):
            literal_indent = indent
    return result


def docstring_lines(app, what, name, obj, options, lines):
    """Takes the docstring from the stubs and escapes the plain text (before napoleon).

    A stub docstring holds the runtime one (copied there by tools/gen_stubs.py
    and checked for drift) followed by what the runtime cannot carry, so where it
    exists it is the whole text. An object of the module with no text at all
    fails the build."""
    doc = stub_docs.get(name)
    if doc:
        lines[:] = doc.splitlines() + [""]
    elif name.split(".")[0] == "vesko_core" and not any(line.strip() for line in lines):
        raise ExtensionError(f"vesko_docs: {name} has no docstring at run time nor in the stubs")
    lines[:] = escape_plain_text(lines)
    if what in ATTRIBUTE_KINDS:
        attribute_lines[name] = list(lines)


# napoleon reads "text: more" on an attribute docstring's first line as
# "type: text"; attribute docstrings here are plain prose, so they skip it.
ATTRIBUTE_KINDS = ("attribute", "property", "data")
attribute_lines: dict[str, list[str]] = {}


def restore_attribute_lines(app, what, name, obj, options, lines):
    if what in ATTRIBUTE_KINDS and name in attribute_lines:
        lines[:] = attribute_lines.pop(name)


# The stubs' docstrings, read once per build.
stub_docs: dict[str, str] = {}


def load_stub_docs(app, config):
    stub_docs.clear()
    stub_dir = Path(config.vesko_stub_dir)
    if not stub_dir.is_dir():
        logger.warning("vesko_docs: no stub directory at %s", stub_dir)
        return
    stub_docs.update(stub_docstrings(stub_dir))


# ---------------------------------------------------------------------------
# The reference of one module, from its __all__


def resolve(path: str):
    import importlib

    top, *rest = path.split(".")
    obj = importlib.import_module(top)
    for part in rest:  # the submodules are attributes, not importable modules
        obj = getattr(obj, part)
    return obj


def class_members(cls: type) -> list[str]:
    """Attributes, then methods, each in the order the class defines them (not sorted)."""
    public = [(name, value) for name, value in vars(cls).items() if not name.startswith("_")]
    attributes = [name for name, value in public if inspect.isdatadescriptor(value)]
    return attributes + [name for name, _ in public if name not in attributes]


class ModuleApi(SphinxDirective):
    required_arguments = 1
    has_content = False

    def run(self):
        import types

        path = self.arguments[0]
        module = resolve(path)
        # The page is read again when a stub changes.
        for stub in sorted(Path(self.config.vesko_stub_dir).glob("*.pyi")):
            self.env.note_dependency(str(stub))
        doc = stub_docs.get(path)
        if not doc:
            raise self.error(f"vesko-api: no module docstring for {path} in the stubs")
        lines = escape_plain_text(doc.splitlines()) + [""]
        for name in module.__all__:
            obj = getattr(module, name)
            if isinstance(obj, types.ModuleType):
                continue
            if isinstance(obj, type):
                # Members one by one: autodoc would list them alphabetically.
                lines += [f".. autoclass:: {path}.{name}", ""]
                for member in class_members(obj):
                    kind = "automethod" if callable(getattr(obj, member)) else "autoattribute"
                    lines += [f"   .. {kind}:: {path}.{name}.{member}", ""]
            else:
                lines += [f".. autofunction:: {path}.{name}", ""]
        container = nodes.container()
        self.state.nested_parse(StringList(lines, source=f"<vesko-api {path}>"), self.content_offset, container)
        return container.children


# ---------------------------------------------------------------------------
# Code that runs while the page is built


SCRIPT_TIMEOUT = 300  # seconds


def run_script(code: str, examples: Path) -> subprocess.CompletedProcess:
    """Runs `code` as the script example.py in a fresh interpreter, in a temporary folder,
    with `examples` on its import path."""
    path = os.pathsep.join(p for p in (str(examples), os.environ.get("PYTHONPATH", "")) if p)
    with tempfile.TemporaryDirectory() as folder:
        script = Path(folder) / "example.py"
        script.write_text(code, encoding="utf-8")
        return subprocess.run([sys.executable, str(script)], cwd=folder, capture_output=True, text=True,
                              timeout=SCRIPT_TIMEOUT, env={**os.environ, "PYTHONPATH": path})


class RunExample(SphinxDirective):
    has_content = True
    option_spec = {"hide-output": directives.flag, "hide-code": directives.flag, "script": directives.flag}

    def run(self):
        code = textwrap.dedent("\n".join(self.content))
        if "script" in self.options:
            done = run_script(code, Path(self.env.srcdir).parent / "examples")
            if done.returncode:
                raise self.error(f"example failed (exit {done.returncode}):\n{done.stdout}{done.stderr}")
            printed = done.stdout
        else:
            namespaces = self.env.temp_data.setdefault("vesko_run_namespaces", {})
            namespace = namespaces.setdefault(self.env.docname, {"__name__": "__docs__"})
            output = io.StringIO()
            try:
                with contextlib.redirect_stdout(output):
                    exec(compile(code, f"<{self.env.docname}:{self.lineno}>", "exec"), namespace)
            except Exception:
                raise self.error("example failed:\n" + traceback.format_exc())
            printed = output.getvalue()
        result = []
        if "hide-code" not in self.options:
            block = nodes.literal_block(code, code, language="python")
            block["classes"].append("vesko-run-code")
            result.append(block)
        text = printed.rstrip("\n")
        if text and "hide-output" not in self.options:
            block = nodes.literal_block(text, text, language="none")
            block["classes"].append("vesko-run-output")
            result.append(block)
        return result


def check_api_pages(app):
    """Every module of vesko_core has its reference page, docs/api/<name>.rst
    (vesko_core's own is top.rst), holding ``.. vesko-api::`` of that module."""
    import types

    module = resolve("vesko_core")
    wanted = {"top": "vesko_core"}
    wanted.update({name: f"vesko_core.{name}" for name in module.__all__
                   if isinstance(getattr(module, name), types.ModuleType)})
    for page, path in wanted.items():
        source = Path(app.srcdir) / "api" / f"{page}.rst"
        if not source.is_file() or f".. vesko-api:: {path}\n" not in source.read_text(encoding="utf-8"):
            raise ExtensionError(f"vesko_docs: {path} needs the page docs/api/{page}.rst with "
                                 f"'.. vesko-api:: {path}' and an entry in the toctree of docs/api/index.rst")


def setup(app):
    app.add_config_value("vesko_stub_dir", "", "env")
    app.connect("config-inited", load_stub_docs)
    app.connect("builder-inited", check_api_pages)
    # Before napoleon (priority 500) turns the Google-style sections into fields.
    app.connect("autodoc-process-docstring", docstring_lines, priority=400)
    app.connect("autodoc-process-docstring", restore_attribute_lines, priority=600)
    app.add_directive("vesko-api", ModuleApi)
    app.add_directive("vesko-run", RunExample)
    app.add_css_file("vesko.css")
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
