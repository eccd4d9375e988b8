"""The tables kept beside the module, checked against the built module on every
run of the suite: the fuzzer's parameter kinds, the table of samples that the
leak check and the allocation-failure sweep call, the type stubs, the long calls
the interrupt tests stop, the entries the instruction-count gate counts, the
kernels the Windows driver runs, and the tests the emulated CPUs run for each
vectorised kernel (found in the sources). Each tool runs the same check when it
starts; here a kernel, class or attribute added without its rows fails the
suite, naming them, instead of a CI gate later. Also: taking the internal-error
class for the tools writes nothing to stderr."""

import ast
import re
import shutil
import subprocess
import sys
from pathlib import Path

import emulated_cpu_tests
import pytest
import surface
from surface import long_calls, samples

import vesko_core
import vesko_core_arrays

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tools"), str(ROOT / "tools" / "release"), str(ROOT / "benchmarks")]
import alloc_failures  # noqa: E402
import compare_kernel_runs  # noqa: E402
import gen_stubs  # noqa: E402
import instruction_counts  # noqa: E402
import leak_check  # noqa: E402
from fuzz import kinds  # noqa: E402

DRIVER = ROOT / "tests" / "native" / "kernels_driver.cpp"


def windows_driver_gaps():
    """The functions and methods whose kernel tests/native/kernels_driver.cpp does
    not run (each line it prints starts with the entry's name, in quotes in its
    source) and which NOT_RUN of tools/release/compare_kernel_runs.py does not
    list with the reason, and rows for what the modules do not have."""
    source = DRIVER.read_text(encoding="utf-8")
    entries = surface.functions_and_methods()
    run = [entry for entry in entries if re.search(f'"{re.escape(entry)}(/[^"]*)?"', source)]
    not_run = compare_kernel_runs.NOT_RUN
    gaps = [f"{entry}: its kernel neither runs in tests/native/kernels_driver.cpp nor is listed, with the reason, "
            "in NOT_RUN of tools/release/compare_kernel_runs.py" for entry in entries
            if entry not in run and entry not in not_run]
    gaps += [f"{entry}: runs in tests/native/kernels_driver.cpp and is listed in NOT_RUN" for entry in run
             if entry in not_run]
    gaps += [f"{entry} in NOT_RUN of tools/release/compare_kernel_runs.py, which the modules do not have"
             for entry in not_run if entry not in entries]
    return gaps


GAP_CHECKS = {
    "fuzzer": kinds.gaps,
    "leak check": leak_check.coverage_gaps,
    "allocation-failure sweep": alloc_failures.coverage_gaps,
    "stubs": gen_stubs.stub_gaps,
    "long calls": long_calls.gaps,
    "instruction counts": instruction_counts.coverage_gaps,
    "Windows driver": windows_driver_gaps,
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


@pytest.mark.parametrize("table", ["long calls", "instruction counts", "Windows driver", "emulated CPUs"])
def test_a_row_for_an_entry_the_modules_do_not_have_is_named(table, monkeypatch):
    import inputs

    rows, row, check = {
        "long calls": (long_calls.BOUNDED_CALLS, "retired", long_calls.gaps),
        "instruction counts": (inputs.UNCOUNTED, "retired", instruction_counts.coverage_gaps),
        "Windows driver": (compare_kernel_runs.NOT_RUN, "retired", windows_driver_gaps),
        "emulated CPUs": (emulated_cpu_tests.EMULATED_CPU_TESTS, ["tests/test_ecc.py"], emulated_cpu_gaps),
    }[table]
    monkeypatch.setitem(rows, "ecc.retired_kernel", row)
    gaps = check()
    assert len(gaps) == 1 and gaps[0].startswith("ecc.retired_kernel in ") and "do not have" in gaps[0], gaps


@pytest.mark.parametrize("items, width", [(4, 3), (200, 6)], ids=["sweep sizes", "leak-check sizes"])
def test_each_sample_call_succeeds_and_each_failing_one_fails(items, width):
    """A row whose valid call fails (an argument taken from the wrong sample,
    say) would stop the leak check and hide the call from the sweep."""
    wrong = []
    for key, (valid, failing) in samples.sample_calls(items, width).items():
        kind, target = surface.resolve_entry(key)
        if kind == "attribute":
            instance = samples.sample_instances()[target[0]]
            call = (lambda instance, attr: lambda *args: setattr(instance, attr, *args))(instance, target[1])
        else:
            call = target
        if valid is not None:
            try:
                call(*valid)
            except (Exception, surface.InternalError) as error:  # noqa: BLE001 - named below
                wrong.append(f"{key}: the valid call raised {error!r}")
        for how, args in failing.items():
            try:
                call(*args)
            except (Exception, surface.InternalError):  # noqa: BLE001, S112 - failing is the point
                continue
            wrong.append(f"{key}: the call with {how} succeeded")
    assert wrong == []


@pytest.mark.parametrize("support", ["from the support module", "from a fault, without the support module"])
def test_taking_the_internal_error_class_writes_nothing_to_stderr(support):
    hide_support = "sys.modules['_vesko_core'] = None\n" if "without" in support else ""
    code = (f"import sys\nsys.path.insert(0, {str(ROOT / 'tools')!r})\n{hide_support}"
            "import surface\nsurface.use_host_standin()\n"
            "print(surface.InternalError.__name__, surface.InternalError.__bases__[0].__name__)")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert (run.returncode, run.stdout, run.stderr) == (0, "InternalError BaseException\n", "")


# ---------------------------------------------------------------------------
# The emulated CPUs' tests, for the vectorised kernels found in the sources.

SRC = ROOT / "src"


def included(path):
    """The headers `path` includes, directly or through the headers it includes."""
    found, pending = set(), [path]
    while pending:
        current = pending.pop()
        for name in re.findall(r'#include "([^"]+)"', current.read_text(encoding="utf-8")):
            header = (current.parent / name).resolve()
            if header.is_file() and header not in found:
                found.add(header)
                pending.append(header)
    return found


def vectorised_entries(src=SRC):
    """{entry: kernel source} of every function and method bound in a binding file
    that includes, directly or not, the header of a kernel calling simd::dispatch(
    (a comment's mention aside) or of a kernel that includes such a header."""
    kernels = [path for path in sorted(src.rglob("*.cpp")) if not path.name.endswith("_bind.cpp")]
    vectorised = {}  # kernel header: the source that calls simd::dispatch(
    for path in kernels:
        lines = path.read_text(encoding="utf-8").splitlines()
        if any("simd::dispatch(" in line.split("//")[0] for line in lines):
            vectorised[path.with_suffix(".hpp").resolve()] = path.relative_to(src)
    grown = True
    while grown:
        grown = False
        for path in kernels:
            header = path.with_suffix(".hpp").resolve()
            reached = [vectorised[h] for h in sorted(included(path)) if h in vectorised]
            if header not in vectorised and reached:
                vectorised[header], grown = reached[0], True
    qualified = {name.rpartition(".")[2]: name for name in surface.functions(vesko_core)}
    found = {}
    for binding in sorted(src.rglob("*_bind.cpp")):
        text = binding.read_text(encoding="utf-8")
        runs = [vectorised[header] for header in sorted(included(binding)) if header in vectorised]
        if not runs:
            continue
        prefix = "vesko_core_arrays." if binding.parent.name == "arrays" else ""
        for name in re.findall(r"VESKO_FUNCTION\((\w+),", text):
            found[prefix + name if prefix else qualified.get(name, name)] = runs[0]
        for cls, body in re.findall(r"VESKO_CLASS\((\w+),(.*?)\);", text, re.S):
            for method in re.findall(r'\.method<[^>]*>\("(\w+)\(\$self', body):
                found[f"{cls}.{method}"] = runs[0]
    return found


def emulated_cpu_gaps(src=SRC):
    """What tests/emulated_cpu_tests.py lacks: the tests of an entry whose kernel
    is vectorised, a row for an entry the modules do not have, or a test that
    does not exist."""
    rows = emulated_cpu_tests.EMULATED_CPU_TESTS
    entries = surface.functions_and_methods()
    gaps = [f"{entry} runs src/{kernel}, which calls simd::dispatch(, but has no tests in "
            "tests/emulated_cpu_tests.py EMULATED_CPU_TESTS" for entry, kernel in vectorised_entries(src).items()
            if entry not in rows]
    gaps += [f"{entry} in tests/emulated_cpu_tests.py, which the modules do not have" for entry in rows
             if entry not in entries]
    for test in emulated_cpu_tests.test_ids():
        path, _, name = test.partition("::")
        if not (ROOT / path).is_file() or name and f"def {name}(" not in (ROOT / path).read_text(encoding="utf-8"):
            gaps.append(f"{test} in tests/emulated_cpu_tests.py does not exist")
    return gaps


def test_every_vectorised_kernel_has_its_tests_on_the_emulated_cpus():
    found = vectorised_entries()
    assert {"qubo_energy_spectrum", "IsingSimulator.solve_exact", "vesko_core_arrays.simulate_qubo_runs",
            "stoer_wagner_bisect"} <= set(found), found
    assert emulated_cpu_gaps() == []


def test_a_vectorised_kernel_added_without_its_tests_is_named(tmp_path):
    kernel = tmp_path / "graphs" / "new_kernel.cpp"
    kernel.parent.mkdir()
    kernel.write_text('#include "new_kernel.hpp"\n// simd::dispatch( in a comment does not count\n'
                      "static const auto pick = simd::dispatch(pick_sse2, pick_avx2);\n")
    (tmp_path / "graphs" / "other.cpp").write_text("// simd::dispatch(a, b) is only mentioned here\n")
    for name in ("new_kernel.hpp", "other.hpp", "front.hpp"):
        (tmp_path / "graphs" / name).write_text("#pragma once\n")
    # A kernel that runs it through its header, bound as a method.
    (tmp_path / "graphs" / "front.cpp").write_text('#include "front.hpp"\n#include "new_kernel.hpp"\n')
    (tmp_path / "graphs" / "new_kernel_bind.cpp").write_text(
        '#include "../binding/registry.hpp"\n#include "new_kernel.hpp"\n'
        'VESKO_FUNCTION(new_kernel, &vesko::new_kernel, "new_kernel(x)\\n--\\n\\n")\n')
    (tmp_path / "graphs" / "front_bind.cpp").write_text(
        '#include "../binding/registry.hpp"\n#include "front.hpp"\n#include "other.hpp"\n'
        'VESKO_CLASS(Front, .method<&front>("run($self, x)\\n--\\n\\n"));\n')
    kernel = Path("graphs/new_kernel.cpp")
    assert vectorised_entries(tmp_path) == {"new_kernel": kernel, "Front.run": kernel}
    assert emulated_cpu_gaps(tmp_path) == [
        f"{entry} runs src/graphs/new_kernel.cpp, which calls simd::dispatch(, but has no tests in "
        "tests/emulated_cpu_tests.py EMULATED_CPU_TESTS" for entry in ("Front.run", "new_kernel")]
