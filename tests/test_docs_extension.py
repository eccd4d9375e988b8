"""The documentation site's local extension: docstrings read from the type stubs
and the escaping of plain-text docstrings. Skipped without Sphinx (the docs extra)."""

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


def test_stub_docstrings_cover_classes_members_attributes_and_modules(stub_dir):
    docs = vesko_docs.stub_docstrings(stub_dir)
    assert docs["Record"] == "A record."
    assert docs["Record.count"] == "How many."
    assert docs["Record.total"] == "The total."
    assert docs["Record.method"] == "Does it."
    assert docs["compute"] == "Computes."
    assert "Record.plain" not in docs
    # A module docstring is found by the runtime module's __all__, in any order.
    assert docs[vesko_docs.module_key(["compute", "Record"])] == "The first module."


@pytest.mark.parametrize(
    ("what", "name", "key"),
    [
        ("function", "vesko_core.qubo_energy_spectrum", "qubo_energy_spectrum"),
        ("function", "vesko_core.ecc.build_surface_code", "build_surface_code"),
        ("class", "vesko_core.sim.LogicalGraph", "LogicalGraph"),
        ("attribute", "vesko_core.sim.LogicalGraph.variables", "LogicalGraph.variables"),
        ("method", "vesko_core.StackelbergSolver.solve", "StackelbergSolver.solve"),
    ],
)
def test_stub_key_names_the_object_without_its_module(what, name, key):
    assert vesko_docs.stub_key(what, name) == key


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
    monkeypatch.setattr(vesko_docs, "stub_docs", {"Patch.logical_x": "Support of X: row 0, |x|."})
    name = "vesko_core.ecc.Patch.logical_x"
    lines = []
    vesko_docs.docstring_lines(None, "attribute", name, None, None, lines)
    lines[:] = [":type: Support of X", "row 0"]  # what napoleon would make of it
    vesko_docs.restore_attribute_lines(None, "attribute", name, None, None, lines)
    assert lines == [r"Support of X: row 0, \|x\|.", ""]
