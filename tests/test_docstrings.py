"""Docstring examples: every function's runtime example and every class's stub example
runs as a doctest, and the stub docstrings are the ones tools/gen_stubs.py generates."""

import ast
import doctest
import os
import subprocess
import sys
from pathlib import Path

import pytest
import surface

import vesko_core

ROOT = Path(__file__).resolve().parent.parent
STUB_DIR = ROOT / "python" / "vesko_core-stubs"


def runtime_functions():
    for name, function in surface.functions().items():
        yield pytest.param(function, id=name)


def stub_class_docstrings():
    """(dotted name, docstring) of every public class in the .pyi files, read with ast."""
    for path in sorted(STUB_DIR.glob("*.pyi")):
        prefix = "" if path.stem == "__init__" else path.stem.lstrip("_") + "."
        for node in ast.parse(path.read_text(encoding="utf-8")).body:
            if isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
                yield pytest.param(ast.get_docstring(node) or "", id=prefix + node.name)


def run_examples(docstring, name):
    """Run the >>> examples of one docstring in a fresh namespace; return the failure report."""
    test = doctest.DocTestParser().get_doctest(docstring, {}, name, None, 0)
    assert test.examples, f"{name} has no example"
    report = []
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    result = runner.run(test, out=report.append, clear_globs=True)
    return result.failed, "".join(report)


@pytest.mark.parametrize("function", list(runtime_functions()))
def test_runtime_function_examples_run(function):
    failed, report = run_examples(function.__doc__, function.__name__)
    assert failed == 0, report


@pytest.mark.parametrize("docstring", list(stub_class_docstrings()))
def test_stub_class_examples_run(docstring, request):
    failed, report = run_examples(docstring, request.node.name)
    assert failed == 0, report


def test_stub_docstrings_match_the_generator():
    # The generator reads the runtime docstrings of the vesko_core this test imports.
    search_path = os.pathsep.join(filter(None, [str(Path(vesko_core.__file__).parent),
                                                os.environ.get("PYTHONPATH")]))
    result = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_stubs.py"), "--check"],
                            capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, PYTHONPATH=search_path))
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize(
    ("runtime", "stub", "wanted"),
    [
        ("Runtime.", None, "Runtime."),  # a new entry gets the runtime text
        ("Runtime.", "Runtime.\n\nHand.", "Runtime.\n\nHand."),  # in step: unchanged
        ("New text.", "Old text.\n\nHand.", "New text.\n\nHand."),  # the runtime paragraph is replaced
        (None, "Hand only.", "Hand only."),
    ],
)
def test_the_generator_replaces_the_runtime_part_and_keeps_the_hand_written_rest(runtime, stub, wanted):
    sys.path.insert(0, str(ROOT / "tools"))
    import gen_stubs

    assert gen_stubs.combined("X", runtime, stub) == wanted


def test_an_entry_without_any_text_stops_the_generator():
    sys.path.insert(0, str(ROOT / "tools"))
    import gen_stubs

    with pytest.raises(gen_stubs.DocError, match="X.y: no docstring"):
        gen_stubs.combined("X.y", None, None)
