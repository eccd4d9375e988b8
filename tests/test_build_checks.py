"""What the compiler refuses: a declaration whose text signature disagrees with
its native parameter list, and a kernel that includes the binding layer. Each
case is a small translation unit compiled (syntax only) against the sources."""

import os
import shlex
import shutil
import subprocess
import sysconfig
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"


def find_compiler():
    """The compiler CMake would pick: $CXX, else c++ (or g++, clang++); [] when none."""
    if os.environ.get("CXX"):
        return shlex.split(os.environ["CXX"])
    found = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")
    return [found] if found else []


COMPILER = find_compiler()
PYTHON_INCLUDE = Path(sysconfig.get_paths()["include"])

# Under qemu-user the suite's g++ is a cross compiler that must write a binary.
pytestmark = [pytest.mark.not_under_emulation, pytest.mark.same_on_every_build]

# A binding file of its own: a record, a function and a method to bind, and the
# class and the module function the registry would declare for them.
BINDING_FILE = """\
#include "binding/registry.hpp"

namespace vesko {
struct Probe {
    double x;
    double y;
};
namespace {
double one_parameter(double x) { return x; }
double scaled(const Probe& probe, double factor) { return probe.x * factor; }
double norm(const Probe& probe) { return probe.x * probe.x + probe.y * probe.y; }
Probe make_probe(double x, double y) { return {x, y}; }
}  // namespace
}  // namespace vesko

namespace vesko::py {
template <>
inline constexpr bool registered_class<Probe> = true;
template <>
PyTypeObject* class_type<Probe>();
namespace functions {
PyMethodDef* probe();
}  // namespace functions
}  // namespace vesko::py

"""

MATCHED = """\
VESKO_FUNCTION(probe, &vesko::one_parameter, "probe(x=3)\\n--\\n\\nDoc.")

VESKO_CLASS(Probe,
    .constructor<&make_probe>("(x, y)")
    .readonly<&Probe::x>("x")
    .method<&scaled>("scaled($self, factor)\\n--\\n\\n")
    .method<&norm>("norm($self)\\n--\\n\\n")
    .state_rebuilt_by<&make_probe, &Probe::x, &Probe::y>("(x, y)"));
"""

# The array module's functions and classes are declared by the same statements
# under a registry of the same form (here one of a class, a submodule and a
# function, declared and made into a table by the same macros), and a function
# may take a counterpart's docstring with blocks replaced.
ARRAY_BINDING_FILE = """\
#include "arrays/registry.hpp"

#define PROBE_REGISTRY(CLASS, FUNCTION, SUBMODULE, END_SUBMODULE) \\
    CLASS(ArrayProbe) SUBMODULE(probes) FUNCTION(probe) END_SUBMODULE(probes)
VESKO_DECLARE_REGISTRY(PROBE_REGISTRY)

namespace vesko {
struct ArrayProbe {
    double x;
};
namespace {
double one_parameter(double x) { return x; }
}  // namespace
}  // namespace vesko

namespace vesko::py::docs {
inline constexpr char probe[] = "probe(x)\\n--\\n\\nDoc.\\n\\nReturns:\\n    a list.\\n";
inline constexpr char wider_probe[] = "probe(x, y)\\n--\\n\\nDoc.\\n\\nReturns:\\n    a list.\\n";
}  // namespace vesko::py::docs

"""

ARRAY_MATCHED = """\
VESKO_FUNCTION(probe, &vesko::one_parameter, docstring_with(docs::probe, "Returns:\\n    an array.\\n"))

VESKO_CLASS(ArrayProbe, .readonly<&ArrayProbe::x>("x").state<&ArrayProbe::x>("(x)"));

const vesko::py::RegistryEntry entries[] = {VESKO_REGISTRY_ENTRIES(PROBE_REGISTRY)};
"""

LENGTH = "text_signature_and_native_parameter_list_differ_in_length"

# (case, declaration, what the compiler's error names)
MISMATCHES = [
    # One parameter more in the text than in C++: a positional call would have
    # read past the bound arguments, a keyword call written past them.
    ("function", 'VESKO_FUNCTION(probe, &vesko::one_parameter, "probe(x, y)\\n--\\n\\n")', LENGTH),
    ("function-name", 'VESKO_FUNCTION(probe, &vesko::one_parameter, "other(x)\\n--\\n\\n")',
     "does not start with the text signature probe(...)"),
    ("function-default", 'VESKO_FUNCTION(probe, &vesko::one_parameter, "probe(x=None)\\n--\\n\\n")',
     "default_value_is_not_a_decimal_integer"),
    ("method", 'VESKO_CLASS(Probe, .method<&scaled>("scaled($self, factor, offset)\\n--\\n\\n"));', LENGTH),
    ("method-self", 'VESKO_CLASS(Probe, .method<&scaled>("scaled(factor)\\n--\\n\\n"));',
     "method_text_signature_does_not_start_with_self"),
    ("constructor", 'VESKO_CLASS(Probe, .constructor<&make_probe>("(x, y, z)"));', LENGTH),
    ("constructor_from_fields", 'VESKO_CLASS(Probe, .constructor_from_fields<double, double>("(x, y, z)"));', LENGTH),
    ("state", 'VESKO_CLASS(Probe, .state<&Probe::x, &Probe::y>("(x, y, z)"));', LENGTH),
    ("state_rebuilt_by", 'VESKO_CLASS(Probe, .state_rebuilt_by<&make_probe, &Probe::x, &Probe::y>("(x)"));', LENGTH),
    # A class the registry does not list would never be registered.
    ("unregistered-class", 'namespace vesko { struct Stray {}; }\nVESKO_CLASS(Stray, .state<>("()"));',
     "the registry lists no class Stray"),
]

ARRAY_MISMATCHES = [
    ("array-function", 'VESKO_FUNCTION(probe, &vesko::one_parameter, "probe(x, y)\\n--\\n\\n")', LENGTH),
    # The counterpart's text signature is checked against the array function's parameters.
    ("array-counterpart", 'VESKO_FUNCTION(probe, &vesko::one_parameter, docstring_with(docs::wider_probe, '
     '"Returns:\\n    an array.\\n"))', LENGTH),
    ("array-block", 'VESKO_FUNCTION(probe, &vesko::one_parameter, docstring_with(docs::probe, '
     '"Yields:\\n    arrays.\\n"))', "replacement_block_names_no_block_of_the_counterpart"),
]

# A kernel compiles as the kernel library does, with no include path at all:
# its includes are relative to its own file.
KERNEL_WITH_BINDING = '#include "{src}/binding/convert.hpp"\n'
KERNEL = '#include "{src}/runtime/errors.hpp"\n#include "{src}/codesign/qubo.hpp"\n'


def compile_source(directory, name, source, include_dirs):
    path = directory / f"{name}.cpp"
    path.write_text(source)
    command = [*COMPILER, "-std=c++20", "-fsyntax-only", *(f"-I{d}" for d in include_dirs), str(path)]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return done.returncode, done.stderr


@pytest.fixture(scope="module")
def compiled(tmp_path_factory):
    """Every case compiled once, two at a time: case name to (exit status, errors)."""
    if not COMPILER:
        pytest.skip("no C++ compiler")
    if not (PYTHON_INCLUDE / "Python.h").exists():
        pytest.skip(f"no Python.h in {PYTHON_INCLUDE}")
    directory = tmp_path_factory.mktemp("declarations")
    binding = [SRC, PYTHON_INCLUDE]
    sources = {"matched": (BINDING_FILE + MATCHED, binding)}
    sources.update({case: (BINDING_FILE + declaration + "\n", binding) for case, declaration, _ in MISMATCHES})
    sources["array-matched"] = (ARRAY_BINDING_FILE + ARRAY_MATCHED, binding)
    sources.update({case: (ARRAY_BINDING_FILE + declaration + "\n", binding)
                    for case, declaration, _ in ARRAY_MISMATCHES})
    sources["python-alone"] = ("#include <Python.h>\n", [])
    sources["kernel"] = (KERNEL.format(src=SRC), [])
    sources["kernel-with-binding"] = (KERNEL_WITH_BINDING.format(src=SRC), [])
    with ThreadPoolExecutor(max_workers=2) as pool:
        futures = {name: pool.submit(compile_source, directory, name, source, include_dirs)
                   for name, (source, include_dirs) in sources.items()}
        return {name: future.result(timeout=600) for name, future in futures.items()}


def test_matched_declarations_compile(compiled):
    # Every form: a default, a method with parameters and one without, a
    # constructor and a rebuilt state.
    status, errors = compiled["matched"]
    assert status == 0, errors
    status, errors = compiled["array-matched"]
    assert status == 0, errors


@pytest.mark.parametrize(("case", "declaration", "diagnostic"), MISMATCHES + ARRAY_MISMATCHES,
                         ids=[case for case, _, _ in MISMATCHES + ARRAY_MISMATCHES])
def test_mismatched_declaration_does_not_compile(compiled, case, declaration, diagnostic):
    status, errors = compiled[case]
    assert status != 0, f"{declaration} compiled"
    assert diagnostic in errors, errors


def test_kernel_cannot_include_the_binding_layer(compiled):
    if compiled["python-alone"][0] == 0:
        pytest.skip("Python.h is on the compiler's default include path")
    status, errors = compiled["kernel"]
    assert status == 0, errors
    status, errors = compiled["kernel-with-binding"]
    assert status != 0 and "Python.h" in errors, errors
