"""The documentation site's local extension: docstrings read from the type stubs
by qualified name, and the escaping of plain-text docstrings. Skipped without Sphinx (the docs extra)."""

import sys
import textwrap
from pathlib import Path

import pytest

pytest.importorskip("sphinx")
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "docs" / "_ext"))
import vesko_docs  # noqa: E402


@pytest.fixture
def stub_dir(tmp_path):
    # Two private stub modules, as the submodules are declared; file names do not matter.
    (tmp_path / "_first.pyi").write_text(textwrap.dedent('''
        """The first module."""
        __all__ = ["Record", "compute"]

        class Record:
            """A record."""
            count: int
            """How many."""
            plain: int
            @property
            def total(self) -> float:
                """The total."""
            @total.setter
            def total(self, value: float) -> None: ...
            def method(self) -> None:
                """Does it."""

        def compute(x: int) -> int:
            """Computes."""
        '''))
    (tmp_path / "__init__.pyi").write_text('from . import _first as first\n__all__ = ["first"]\n')
    return tmp_path


def test_stub_docstrings_are_keyed_by_qualified_name(stub_dir):
    docs = vesko_docs.stub_docstrings(stub_dir, "pkg")
    assert docs["pkg.first.Record"] == "A record."
    assert docs["pkg.first.Record.count"] == "How many."
    assert docs["pkg.first.Record.total"] == "The total."
    assert docs["pkg.first.Record.method"] == "Does it."
    assert docs["pkg.first.compute"] == "Computes."
    assert docs["pkg.first"] == "The first module."
    assert "pkg.first.Record.plain" not in docs


def test_a_name_declared_in_two_modules_keeps_both_docstrings(stub_dir):
    (stub_dir / "_second.pyi").write_text('"""The second module."""\n\ndef compute(x: int) -> int:\n'
                                          '    """Computes otherwise."""\n')
    (stub_dir / "__init__.pyi").write_text('"""The package."""\nfrom . import _first as first, _second as second\n')
    docs = vesko_docs.stub_docstrings(stub_dir, "pkg")
    assert docs["pkg"] == "The package."
    assert (docs["pkg.first.compute"], docs["pkg.second.compute"]) == ("Computes.", "Computes otherwise.")


def test_every_object_of_the_modules_has_a_stub_docstring():
    import surface

    for top in surface.EXTENSION_MODULES:
        package = top.__name__
        stub_dir = Path(__file__).resolve().parent.parent / "python" / f"{package}-stubs"
        docs = vesko_docs.stub_docstrings(stub_dir, package)
        submodules = [module for prefix, module in surface.modules(top) if module is not top]
        for _, module in surface.modules(top):
            path = package if module is top else f"{package}.{module.__name__}"  # a submodule's is one word
            assert path in docs
            for name in module.__all__:
                obj = getattr(module, name)
                if isinstance(obj, type):
                    members = surface.attributes(obj) + list(surface.methods(obj))
                    assert [m for m in members if f"{path}.{name}.{m}" not in docs] == [], name
                assert f"{path}.{name}" in docs or module is top and obj in submodules, name


def test_plain_text_is_escaped_but_examples_and_literal_blocks_are_not():
    lines = [
        "The largest |dE| over 2**n configurations, *not* markup.",
        "",
        ">>> abs(-2) * 3 | 1",
        "7",
        "",
        "Formula::",
        "",
        "    |x| * y",
        "",
        "After the block: |x|.",
    ]
    escaped = vesko_docs.escape_plain_text(lines)
    assert escaped[0] == r"The largest \|dE\| over 2\*\*n configurations, \*not\* markup."
    assert escaped[2:4] == lines[2:4]
    assert escaped[7] == lines[7]
    assert escaped[9] == r"After the block: \|x\|."


def test_attribute_docstring_from_the_stubs_is_kept_as_plain_text(monkeypatch):
    # "Support of ...: row 0" must not become a type field when napoleon runs in between.
    name = "vesko_core.ecc.Patch.logical_x"
    monkeypatch.setattr(vesko_docs, "stub_docs", {name: "Support of X: row 0, |x|."})
    lines = []
    vesko_docs.docstring_lines(None, "attribute", name, None, None, lines)
    lines[:] = [":type: Support of X", "row 0"]  # what napoleon would make of it
    vesko_docs.restore_attribute_lines(None, "attribute", name, None, None, lines)
    assert lines == [r"Support of X: row 0, \|x\|.", ""]


def test_an_object_without_any_docstring_fails_the_build(monkeypatch):
    monkeypatch.setattr(vesko_docs, "stub_docs", {})
    with pytest.raises(vesko_docs.ExtensionError, match="vesko_core.ecc.Patch.logical_x has no docstring"):
        vesko_docs.docstring_lines(None, "attribute", "vesko_core.ecc.Patch.logical_x", None, None, [""])


def test_a_submodule_without_its_page_fails_the_build(tmp_path):
    (tmp_path / "api").mkdir()
    for page, path in [("top", "vesko_core"), ("sim", "vesko_core.sim"), ("analog", "vesko_core.analog"),
                       ("ecc", "vesko_core.ecc")]:
        (tmp_path / "api" / f"{page}.rst").write_text(f"{path}\n====\n\n.. vesko-api:: {path}\n")
    app = type("App", (), {"srcdir": str(tmp_path)})()
    with pytest.raises(vesko_docs.ExtensionError, match="docs/api/cutting.rst"):
        vesko_docs.check_api_pages(app)
    (tmp_path / "api" / "cutting.rst").write_text(".. vesko-api:: vesko_core.cutting\n")
    vesko_docs.check_api_pages(app)


def test_a_script_example_runs_as_main_in_its_own_interpreter(tmp_path):
    # A spawn pool unpickles the script's functions from __main__ by the script's path;
    # the examples folder is importable, and a failing script reports its exit.
    (tmp_path / "beside.py").write_text("def square(x):\n    return x * x\n")
    code = textwrap.dedent("""
        import multiprocessing
        from beside import square

        def cube(x):
            return x * square(x)

        if __name__ == "__main__":
            with multiprocessing.get_context("spawn").Pool(1) as pool:
                print(pool.map(cube, [2, 3]))
        """)
    done = vesko_docs.run_script(code, tmp_path)
    assert (done.returncode, done.stdout) == (0, "[8, 27]\n"), done.stderr
    assert vesko_docs.run_script("raise SystemExit(3)", tmp_path).returncode == 3
