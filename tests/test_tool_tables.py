"""The tables kept beside the module, checked against the built module on every
run of the suite: the fuzzer's parameter kinds, the table of samples that the
leak check and the allocation-failure sweep call, and the type stubs. Each tool
runs the same check when it starts; here a kernel, class or attribute added
without its rows fails the suite, naming them, instead of a CI gate later.
Also: taking the internal-error class for the tools writes nothing to stderr."""

import ast
import shutil
import subprocess
import sys
from pathlib import Path

import pytest
from surface import samples

import vesko_core
import vesko_core_arrays

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import alloc_failures  # noqa: E402
import gen_stubs  # noqa: E402
import leak_check  # noqa: E402
from fuzz import kinds  # noqa: E402

GAP_CHECKS = {
    "fuzzer": kinds.gaps,
    "leak check": leak_check.coverage_gaps,
    "allocation-failure sweep": alloc_failures.coverage_gaps,
    "stubs": gen_stubs.stub_gaps,
}


@pytest.mark.parametrize("tool", GAP_CHECKS)
def test_every_entry_of_the_module_has_its_rows(tool):
    assert GAP_CHECKS[tool]() == []


def added_kernel(qubo, n_vars):
    """added_kernel(qubo, n_vars)
    --

    A function registered without any of its rows."""


@pytest.mark.parametrize("module", [vesko_core, vesko_core_arrays], ids=lambda module: module.__name__)
@pytest.mark.parametrize("tool", GAP_CHECKS)
def test_a_function_added_without_its_rows_is_named(tool, module, monkeypatch):
    monkeypatch.setattr(module, "added_kernel", added_kernel, raising=False)
    monkeypatch.setattr(module, "__all__", [*module.__all__, "added_kernel"])
    gaps = GAP_CHECKS[tool]()
    assert gaps and all("added_kernel" in gap for gap in gaps), gaps
    if module is vesko_core_arrays:  # and the module that has it
        assert all("vesko_core_arrays" in gap for gap in gaps), gaps


def without_member(source, class_name, member):
    """A stub's text without one member of a class (with its decorators and its docstring)."""
    body = next(node for node in ast.parse(source).body
                if isinstance(node, ast.ClassDef) and node.name == class_name).body
    lines = source.splitlines(keepends=True)
    dropped = set()
    for k, node in enumerate(body):
        target = getattr(node, "target", None)
        if getattr(node, "name", None) != member and getattr(target, "id", None) != member:
            continue
        first = min([node.lineno] + [d.lineno for d in getattr(node, "decorator_list", [])])
        last = node.end_lineno
        if isinstance(node, ast.AnnAssign) and k + 1 < len(body) and isinstance(body[k + 1], ast.Expr):
            last = body[k + 1].end_lineno
        dropped.update(range(first - 1, last))
    assert dropped, f"{class_name}.{member} is not in the stub"
    return "".join(line for n, line in enumerate(lines) if n not in dropped)


def drop_fuzz_row(monkeypatch, tmp_path):
    monkeypatch.delitem(kinds.ATTRIBUTE_KINDS, "Variable.domain")
    return kinds.gaps


def drop_sample_row(check):
    def drop(monkeypatch, tmp_path):
        table = samples.sample_calls
        monkeypatch.setattr(samples, "sample_calls", lambda *sizes: {
            key: calls for key, calls in table(*sizes).items() if key != "Variable.domain"})
        return check
    return drop


def drop_stub_row(monkeypatch, tmp_path):
    stubs = tmp_path / "vesko_core-stubs"
    shutil.copytree(gen_stubs.STUB_DIR, stubs)
    sim = stubs / "_sim.pyi"
    sim.write_text(without_member(sim.read_text(encoding="utf-8"), "Variable", "domain"), encoding="utf-8")
    return lambda: gen_stubs.stub_gaps({"vesko_core": stubs})


ROW_DROPPERS = {
    "fuzzer": drop_fuzz_row,
    "leak check": drop_sample_row(leak_check.coverage_gaps),
    "allocation-failure sweep": drop_sample_row(alloc_failures.coverage_gaps),
    "stubs": drop_stub_row,
}


@pytest.mark.parametrize("tool", ROW_DROPPERS)
def test_an_attribute_without_its_row_is_named(tool, monkeypatch, tmp_path):
    gaps = ROW_DROPPERS[tool](monkeypatch, tmp_path)()
    assert len(gaps) == 1 and "Variable.domain" in gaps[0], gaps


def test_rows_for_what_the_module_does_not_have_are_named(monkeypatch, tmp_path):
    monkeypatch.setitem(kinds.PARAMETER_KINDS, "ecc.retired_kernel", {})
    assert kinds.gaps() == ["parameter kinds of ecc.retired_kernel in tools/fuzz/kinds.py PARAMETER_KINDS, "
                            "which the module does not have"]
    table = samples.sample_calls
    monkeypatch.setattr(samples, "sample_calls", lambda *sizes: {**table(*sizes), "Variable.retired": None})
    assert samples.table_gaps() == ["a sample call of Variable.retired in tools/surface/samples.py sample_calls(), "
                                    "which the module does not have"]
    stubs = tmp_path / "vesko_core-stubs"
    shutil.copytree(gen_stubs.STUB_DIR, stubs)
    with open(stubs / "_ecc.pyi", "a", encoding="utf-8") as stub:
        stub.write("\ndef retired_kernel() -> None: ...\n")
    assert gen_stubs.stub_gaps({"vesko_core": stubs}) == [
        "a stub entry for vesko_core.ecc.retired_kernel in python/vesko_core-stubs/_ecc.pyi, "
        "which the module does not have"]


@pytest.mark.parametrize("support", ["from the support module", "from a fault, without the support module"])
def test_taking_the_internal_error_class_writes_nothing_to_stderr(support):
    hide_support = "sys.modules['_vesko_core'] = None\n" if "without" in support else ""
    code = (f"import sys\nsys.path.insert(0, {str(ROOT / 'tools')!r})\n{hide_support}"
            "import surface\nsurface.use_host_standin()\n"
            "print(surface.InternalError.__name__, surface.InternalError.__bases__[0].__name__)")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert (run.returncode, run.stdout, run.stderr) == (0, "InternalError BaseException\n", "")
