"""The module object: its submodules, registration order, classes and life cycle."""

import importlib
import inspect
import subprocess
import sys

import pytest
import surface
from surface.samples import sample_instances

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


# Runs in a fresh process: tries `import vesko_core` in a sub-interpreter of the
# kind given by argv[1] ("legacy": shares the main interpreter's GIL and settings;
# "isolated": its own GIL and the interpreter's check of single-phase modules),
# before or after the main interpreter imports the module (argv[2]), and prints
# what each step saw.
SUB_INTERPRETER_SCRIPT = """
import sys

def run_in_sub_interpreter(code, kind):
    # The exception text ("ImportError: ...") the code raised there, or None.
    try:
        import _interpreters  # 3.13 on: run_string returns the exception
    except ImportError:
        _interpreters = None
    if _interpreters is not None:
        interp = _interpreters.create(_interpreters.new_config(kind))
        try:
            failure = _interpreters.run_string(interp, code)
        finally:
            _interpreters.destroy(interp)
        return None if failure is None else f"{failure.type.__name__}: {failure.msg}"
    import _xxsubinterpreters  # up to 3.12: run_string raises RunFailedError
    interp = _xxsubinterpreters.create(isolated=(kind == "isolated"))
    try:
        _xxsubinterpreters.run_string(interp, code)
    except _xxsubinterpreters.RunFailedError as failure:
        return str(failure).replace("<class 'ImportError'>", "ImportError")
    finally:
        _xxsubinterpreters.destroy(interp)
    return None

try:
    import _interpreters
except ImportError:
    try:
        import _xxsubinterpreters
    except ImportError:
        print("no sub-interpreters")
        sys.exit(0)

kind, order = sys.argv[1], sys.argv[2]
steps = ["sub", "sub", "main", "sub"] if order == "sub first" else ["main", "sub", "main"]
for step in steps:
    if step == "sub":
        print("sub", run_in_sub_interpreter("import vesko_core", kind))
    else:
        import vesko_core
        print("main", vesko_core.qubo_energy_spectrum([((0, 0), -1.0)], 1))
"""

REFUSAL = "ImportError: vesko_core does not support sub-interpreters"
# An isolated sub-interpreter of 3.12 on may refuse a single-phase module itself
# before or after the module's own refusal.
INTERPRETER_REFUSAL = "ImportError: module vesko_core does not support loading in subinterpreters"
MAIN_RESULT = "main ([1], -1.0, [-1.0, 0.0])"


@pytest.mark.parametrize("order", ["main first", "sub first"])
@pytest.mark.parametrize("kind", ["legacy", "isolated"])
def test_sub_interpreters_are_refused_and_never_lock_the_main_interpreter_out(kind, order):
    result = subprocess.run([sys.executable, "-c", SUB_INTERPRETER_SCRIPT, kind, order],
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    if lines == ["no sub-interpreters"]:
        pytest.skip("this interpreter offers no sub-interpreters")
    accepted = {REFUSAL} if kind == "legacy" else {REFUSAL, INTERPRETER_REFUSAL}
    expected_steps = ["sub", "sub", "main", "sub"] if order == "sub first" else ["main", "sub", "main"]
    assert [line.split(" ", 1)[0] for line in lines] == expected_steps
    for line in lines:
        step, seen = line.split(" ", 1)
        if step == "sub":
            assert seen in accepted, line
        else:
            assert line == MAIN_RESULT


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
    assert len(names) == len(set(names))


FUNCTION_SIGNATURES = {
    "vesko_core": {
        "apply_detuning_correction": "(detunings, offsets)",
        "apply_coupling_correction": "(couplings, errors)",
        "apply_rabi_correction": "(rabi_frequency, global_rabi_error)",
        "qubo_criticality": "(qubo, n_vars)",
        "exact_ising_norm": "(dh, dj, n_sites)",
        "qubo_energy_spectrum": "(qubo, n_vars)",
        "run_statevector": "(instructions, n_qubits)",
        "simulate_qubo_runs": "(qubo, base_bits, n_runs, noise_level, seed)",
        "vrp_qubo_terms": "(dist, penalty_a, penalty_b)",
        "build_ecc_lookup_table": "(n_data, z_stabilizers)",
        "logical_failure_probability": "(n_data, z_stabilizers, logical_z, physical_error_rate)",
        "stoer_wagner_bisect": "(edges, n_nodes)",
    },
    "ecc": {
        "build_surface_code": "(distance=3)",
        "select_patches": "(ranked, physical_qubit_budget, distance)",
        "remap_circuit": "(circuit, assignments)",
    },
    "cutting": {"reconstruct_expectation": "(counts, coefficients, subcircuit_labels)"},
}


def test_function_signatures_and_docstrings():
    for module_name, functions in FUNCTION_SIGNATURES.items():
        module = module_named("" if module_name == "vesko_core" else module_name)
        for name, signature in functions.items():
            function = getattr(module, name)
            assert function.__text_signature__ == signature, name
            assert function.__doc__ and function.__doc__.strip(), name  # the contract follows the signature line
    assert str(inspect.signature(vesko_core.ecc.build_surface_code)) == "(distance=3)"


# Per class: constructor signature (None: no constructor), whether it has a class
# doc besides the signature, its attributes ("R" or "RW") and its methods'
# text signatures.
CLASSES = {
    "StackelbergSolver": ("(target_kappa, max_iterations, learning_rate)", True,
                          {"target_kappa": "R", "max_iterations": "R", "learning_rate": "R"},
                          {"solve": "($self, confidences, best_energies, second_best_energies, "
                                    "chain_break_fractions, current_chain_strength)"}),
    "EquilibriumScore": (None, True,
                         {"kappa": "R", "confidence": "R", "energy_gap": "R", "kappa_std": "R", "iterations": "R"}, {}),
    "sim.IsingSimulator": ("()", False, {}, {"solve_exact": "($self, graph)"}),
    "sim.LogicalGraph": ("(variables, interactions)", False, {"variables": "RW", "interactions": "RW"}, {}),
    "sim.Variable": ("(name, domain)", False, {"name": "RW", "domain": "RW"}, {}),
    "sim.Interaction": ("(i, j, weight)", False, {"i": "RW", "j": "RW", "weight": "RW"}, {}),
    "sim.QuditSimulator": ("(levels, num_sites)", False, {}, {"simulate": "($self)"}),
    "analog.ContinuousFieldIR": (None, False, {"data": "RW"}, {}),
    "analog.HardwareDeltaModel": (None, False, {"calibration_data": "RW"}, {}),
    "analog.RydbergControlParameters": ("(omega, delta, atom_positions)", False,
                                        {"omega": "R", "delta": "R", "atom_positions": "R"}, {}),
    "analog.SpatialCoordinates": (None, False, {"x": "R", "y": "R"}, {}),
    "analog.NeutralAtomCompiler": ("()", False, {}, {"map_to_spatial_geometry": "($self, graph)",
                                                    "generate_rydberg_controls": "($self, graph, coords)"}),
    "analog.PhotonicGBSParameters": ("(adjacency_matrix, phases)", False, {"adjacency_matrix": "R", "phases": "R"}, {}),
    "analog.PhotonicCompiler": ("()", False, {}, {"build_arrazola_bromley_encoding": "($self, graph)"}),
    "ecc.SurfaceCodePatch": (None, True, {"distance": "R", "data_qubits": "R", "x_stabilizers": "R",
                                          "z_stabilizers": "R", "logical_x": "R", "logical_z": "R"}, {}),
    "ecc.PatchAssignment": (None, True, {"logical_var": "R", "distance": "R", "physical_start": "R",
                                         "physical_end": "R"}, {}),
    "cutting.SubcircuitSampleCounts": ("(sample_index, subcircuit_label, counts, shots)", True,
                                       {"sample_index": "R", "subcircuit_label": "R", "counts": "R", "shots": "R"}, {}),
    "cutting.SampleCoefficient": ("(sample_index, coefficient)", True, {"sample_index": "R", "coefficient": "R"}, {}),
}


def class_named(path):
    module_name, _, name = path.rpartition(".")
    return getattr(module_named(module_name), name)


def test_the_tables_here_list_every_function_and_class_of_the_built_module():
    # The tables above are the contract written out by hand; what the module
    # registers beyond them, or lacks of them, is named here.
    listed = {name if module == "vesko_core" else f"{module}.{name}"
              for module, functions in FUNCTION_SIGNATURES.items() for name in functions}
    built = set(surface.functions(vesko_core))
    assert (sorted(built - listed), sorted(listed - built)) == ([], []), "(not listed here, not in the module)"
    built = set(surface.class_paths(vesko_core).values())
    assert (sorted(built - set(CLASSES)), sorted(set(CLASSES) - built)) == ([], []), "(not listed here, not in the module)"


@pytest.fixture(scope="module")
def instances():
    """One instance of every class that has one, by its path here: the samples of tools/surface."""
    found = sample_instances()
    return {path: found[name] for path in CLASSES if (name := path.rpartition(".")[2]) in found}


@pytest.mark.parametrize("path", CLASSES)
def test_class_surface_follows_the_registry(path, instances):
    constructor, has_doc, attributes, methods = CLASSES[path]
    cls = class_named(path)
    if constructor is None:
        assert cls.__text_signature__ is None
        if not has_doc:
            assert cls.__doc__ is None  # neither signature nor class doc: no docstring at all
    else:
        assert cls.__text_signature__ == constructor
        assert str(inspect.signature(cls)) == constructor
    assert bool(cls.__doc__) == has_doc
    descriptors = {name for name, value in vars(cls).items() if type(value).__name__ == "getset_descriptor"}
    assert descriptors == set(attributes)
    callables = {name: value for name, value in vars(cls).items() if type(value).__name__ == "method_descriptor"}
    assert {name: method.__text_signature__ for name, method in callables.items()} == methods
    for name, method in callables.items():
        if name != "solve":
            assert method.__doc__ is None  # the signature line is the whole docstring
    instance = instances.get(path)
    for name, kind in attributes.items():
        assert vars(cls)[name].__doc__ is None or path in ("StackelbergSolver", "EquilibriumScore")
        if instance is None:
            continue
        value = getattr(instance, name)
        if kind == "RW":
            setattr(instance, name, value)
            with pytest.raises(AttributeError) as caught:
                delattr(instance, name)
            assert str(caught.value) == "can't delete attribute"
        else:
            with pytest.raises(AttributeError, match="not writable"):
                setattr(instance, name, value)
