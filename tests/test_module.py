"""The module object: its submodules, registration order, classes and life cycle."""

import importlib
import inspect
import subprocess
import sys
import textwrap

import pytest

import vesko_core

EXPECTED_ALL = {
    "": [
        "StackelbergSolver", "EquilibriumScore", "apply_detuning_correction", "apply_coupling_correction",
        "apply_rabi_correction", "qubo_criticality", "exact_ising_norm", "qubo_energy_spectrum",
        "run_statevector", "simulate_qubo_runs", "vrp_qubo_terms", "build_ecc_lookup_table",
        "logical_failure_probability", "stoer_wagner_bisect", "sim", "analog", "ecc", "cutting",
    ],
    "sim": ["IsingSimulator", "LogicalGraph", "Variable", "Interaction", "QuditSimulator"],
    "analog": [
        "ContinuousFieldIR", "HardwareDeltaModel", "RydbergControlParameters", "SpatialCoordinates",
        "NeutralAtomCompiler", "PhotonicGBSParameters", "PhotonicCompiler",
    ],
    "ecc": ["SurfaceCodePatch", "build_surface_code", "PatchAssignment", "select_patches", "remap_circuit"],
    "cutting": ["SubcircuitSampleCounts", "SampleCoefficient", "reconstruct_expectation"],
}


def module_named(name):
    return getattr(vesko_core, name) if name else vesko_core


@pytest.mark.parametrize("name", EXPECTED_ALL)
def test_all_lists_follow_registration_order(name):
    module = module_named(name)
    assert module.__all__ == EXPECTED_ALL[name]
    for entry in module.__all__:
        assert hasattr(module, entry)


def test_top_module_and_submodules():
    assert vesko_core.__name__ == "vesko_core"
    assert vesko_core.__doc__ == ""
    for name in ("sim", "analog", "ecc", "cutting"):
        submodule = getattr(vesko_core, name)
        assert submodule.__name__ == name
        assert submodule.__doc__ is None
        assert f"vesko_core.{name}" not in sys.modules
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("vesko_core.sim")
    from vesko_core import sim  # noqa: F401  (an attribute import works)


def all_functions():
    for name in EXPECTED_ALL:
        module = module_named(name)
        for entry in module.__all__:
            obj = getattr(module, entry)
            if inspect.isbuiltin(obj):
                yield (name or "vesko_core"), obj


def all_classes():
    for name in EXPECTED_ALL:
        module = module_named(name)
        for entry in module.__all__:
            obj = getattr(module, entry)
            if isinstance(obj, type):
                yield obj


def test_functions_are_bound_to_their_module():
    for module_name, function in all_functions():
        assert function.__module__ == module_name
        assert function.__self__ is module_named("" if module_name == "vesko_core" else module_name)
        assert function.__text_signature__ is not None
        inspect.signature(function)


def test_classes_are_final_plain_builtins():
    for cls in all_classes():
        assert cls.__module__ == "builtins"
        assert cls.__bases__ == (object,)
        assert "__dict__" not in dir(cls)
        assert "__weakref__" not in dir(cls)
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})


def test_reimport_returns_the_same_module_object():
    module = vesko_core
    del sys.modules["vesko_core"]
    try:
        assert importlib.import_module("vesko_core") is module
        assert importlib.reload(module) is module
    finally:
        sys.modules["vesko_core"] = module


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=60)


def test_sub_interpreters_are_refused():
    result = run_python(
        """
        import vesko_core
        try:
            import _interpreters as interpreters
        except ImportError:
            import _xxsubinterpreters as interpreters
        interp = interpreters.create()
        try:
            interpreters.run_string(interp, "import vesko_core")
        except Exception as exc:
            print(exc)
        """
    )
    assert result.returncode == 0, result.stderr
    assert "ImportError" in result.stdout
    assert "vesko_core does not support sub-interpreters" in result.stdout


@pytest.mark.parametrize(
    ("function", "module_name"),
    [
        (vesko_core.qubo_energy_spectrum, "vesko_core"),
        (vesko_core.ecc.build_surface_code, "ecc"),
        (vesko_core.cutting.reconstruct_expectation, "cutting"),
    ],
)
def test_function_module_names(function, module_name):
    assert function.__module__ == module_name


def test_every_class_and_function_is_registered_once():
    names = [entry for name in EXPECTED_ALL for entry in EXPECTED_ALL[name] if entry not in EXPECTED_ALL]
    assert len(names) == len(set(names)) == 34
    assert len(list(all_classes())) == 18
    assert len(list(all_functions())) == 16
