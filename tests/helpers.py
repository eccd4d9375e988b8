"""Helpers shared by the tests, the fuzzer (tools/fuzz/), the leak check
(tools/leak_check.py), the allocation-failure sweep (tools/alloc_failures.py)
and the stub generator (tools/gen_stubs.py): the host package's stand-in, the
internal-error class, the module's surface read from the built module, the
table of samples (one instance of every class, a valid call and failing calls
of every entry) with the check of that table against the module, the comparison
of the array module's results with vesko_core's, snapshots of what an instance
reads back, bit-exact comparison of floats and seeded random values that
include the awkward doubles (signed zeros, NaN, infinities, halves).

The tools import this file by putting tests/ on sys.path; of the rest of tests/
it imports only the QUBO reference (reference_qubo.py), when it compares
qubo_energies with the spectrum."""

import collections
import contextlib
import functools
import inspect
import io
import math
import os
import sys
import types
from pathlib import Path

HOST_STANDIN = Path(__file__).resolve().parent / "host_standin"

# Set by .ci/sanitizers.sh for the test run only (the module reads no environment).
UNDER_SANITIZER = os.environ.get("VESKO_TEST_UNDER_SANITIZER") == "1"
# Set by tools/test_aarch64.sh, which runs the suite under qemu-user.
UNDER_EMULATION = os.environ.get("VESKO_TEST_UNDER_EMULATION") == "1"


def use_host_standin():
    """Supplies the host package's `vesko.exceptions` from the test-only stand-in
    when the real package is not installed (the module imports it for
    SizeViolation). Child interpreters started afterwards see the same stand-in."""
    try:
        import vesko.exceptions  # noqa: F401  the host package, when installed
    except ImportError:
        sys.modules.pop("vesko", None)
        sys.path.insert(0, str(HOST_STANDIN))
        os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [str(HOST_STANDIN), os.environ.get("PYTHONPATH")]))
        import vesko.exceptions  # noqa: F401,F811
    return sys.modules["vesko.exceptions"]


import vesko_core  # noqa: E402  (after the stand-in's definition, which needs nothing of it)
import vesko_core_arrays  # noqa: E402  (the companion module; it needs numpy, as the suite does)


def _internal_error_class():
    """The class the module raises for an internal fault: the support module's,
    which the module fetches on its first fault. Without a support module the
    module makes its own, taken here from a real fault whose report (written to
    sys.stderr before the exception is raised) is kept out of the output."""
    try:
        import _vesko_core
        return _vesko_core.InternalError
    except (ImportError, AttributeError):
        pass
    with contextlib.redirect_stderr(io.StringIO()):
        try:
            vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)
        except BaseException as error:  # noqa: BLE001 - the class is what we want
            return type(error)
    raise AssertionError("an out-of-range term must raise the internal-error exception")


def __getattr__(name):
    # Looked up on first use only: without a support module that means a fault,
    # and the allocation-failure sweep, which imports this file for the surface,
    # tests the module's first fetch of the class itself.
    if name == "InternalError":
        globals()["InternalError"] = found = _internal_error_class()
        return found
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def support_module():
    """The pure-Python support module that pickling goes through, when this build
    has it and it is connected (the import of vesko_core connects it)."""
    try:
        import _vesko_core
    except ImportError:
        return None
    return _vesko_core if getattr(_vesko_core, "_native_restore", None) else None


# ---------------------------------------------------------------------------
# The module's surface, read from the built module


# The extension modules whose surface the tests and tools cover. A companion
# module is covered by adding it here and its rows to the table of samples:
# its entries are keyed by its own name ("vesko_core_arrays.f"), those of
# vesko_core by their name below it ("qubo_energy_spectrum", "ecc.select_patches").
EXTENSION_MODULES = (vesko_core, vesko_core_arrays)


def modules(root=None):
    """(prefix, module) of the top module and each submodule, in registration
    order, of every extension module or of `root` alone."""
    found = []
    for top in EXTENSION_MODULES if root is None else (root,):
        base = "" if top is vesko_core else top.__name__
        found.append((base, top))
        found += [(qualified(base, name), getattr(top, name)) for name in top.__all__
                  if isinstance(getattr(top, name), types.ModuleType)]
    return found


def qualified(prefix, name):
    return f"{prefix}.{name}" if prefix else name


def functions(root=None):
    """{qualified name: function} of every module function, in registration order."""
    return {qualified(prefix, name): getattr(module, name) for prefix, module in modules(root)
            for name in module.__all__
            if callable(getattr(module, name)) and not isinstance(getattr(module, name), type)}


@functools.cache
def classes(root=None):
    """{class name: class} of every class, in registration order. Class names are
    the registry's keys: the classes all live in builtins, whatever module holds them."""
    return types.MappingProxyType({name: getattr(module, name) for _, module in modules(root)
                                   for name in module.__all__ if isinstance(getattr(module, name), type)})


def class_paths(root=None):
    """{class name: qualified name below its extension module}."""
    return {name: qualified(prefix, name) for prefix, module in modules(root) for name in module.__all__
            if isinstance(getattr(module, name), type)}


def resolve_entry(key):
    """What an entry of the table of samples names: ("function", function),
    ("constructor", class), ("method", method descriptor) or ("attribute",
    (class name, attribute name))."""
    found = functions().get(key)
    if found is not None:
        return "function", found
    name, _, member = key.partition(".")
    cls = classes()[name]
    if not member:
        return "constructor", cls
    method = methods(cls).get(member)
    if method is not None:
        return "method", method
    return "attribute", (name, member)


def parameters(callable_):
    """[(name, required)] from the text signature, without self."""
    signature = inspect.signature(callable_)
    return [(p.name, p.default is inspect.Parameter.empty) for p in signature.parameters.values()
            if p.name != "self"]


def has_constructor(cls):
    return cls.__text_signature__ is not None


def attributes(cls):
    """Attribute names in the order the class defines them."""
    return [name for name, member in vars(cls).items()
            if isinstance(member, types.GetSetDescriptorType) and not name.startswith("__")]


def methods(cls):
    """{name: method descriptor} of the public methods, in the order the class defines them."""
    return {name: member for name, member in vars(cls).items()
            if isinstance(member, types.MethodDescriptorType) and not name.startswith("_")}


def writable_attributes(cls, instance):
    """The attributes that accept a write of their own value on `instance`."""
    found = []
    for name in attributes(cls):
        try:
            setattr(instance, name, getattr(instance, name))
        except AttributeError:
            continue
        found.append(name)
    return found


# ---------------------------------------------------------------------------
# The table of samples: one instance of every class, and for every entry of the
# module a valid call and calls that fail, most of them late. The tests, the
# fuzzer's instance pool, the leak check and the allocation-failure sweep all
# read it; table_gaps() names what it lacks for the built module.


def sample_instances():
    """One instance of each class, by class name, made afresh on every call,
    with awkward values where a field can hold them (NaN, signed zero,
    2**64 - 1, escapes, empty and ragged lists) and texts longer than the
    short-string buffer of std::string (15 bytes), so that copying them
    allocates. Classes that no function makes are restored the way an
    unpickler makes them, so they need the support module."""
    from vesko_core import analog, cutting, ecc, sim

    nan, inf = math.nan, math.inf
    solver = vesko_core.StackelbergSolver(0.9, 2**64 - 1, -0.0)
    _, score = vesko_core.StackelbergSolver(0.9, 10, 0.1).solve(
        [0.8, 0.6, 0.9], [-10.0, -10.0, -12.0], [-8.0, -9.5, -7.0], [0.1, 0.3, 0.0], 2.0
    )
    long_name = "ä\0\" and a name past the short-string buffer"
    variables = [sim.Variable("a", "spin"), sim.Variable(long_name, ""), sim.Variable("a", "dup")]
    interactions = [sim.Interaction("a", long_name, nan), sim.Interaction("a", "a", -0.0)]
    graph = sim.LogicalGraph(variables, interactions)
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)
    samples = {
        "StackelbergSolver": solver,
        "EquilibriumScore": score,
        "IsingSimulator": sim.IsingSimulator(),
        "LogicalGraph": graph,
        "Variable": variables[1],
        "Interaction": interactions[0],
        "QuditSimulator": sim.QuditSimulator(7, 3),
        "RydbergControlParameters": analog.RydbergControlParameters([1.0, 0.5], [nan], coords),
        "SpatialCoordinates": coords[2],
        "NeutralAtomCompiler": analog.NeutralAtomCompiler(),
        "PhotonicGBSParameters": analog.PhotonicGBSParameters([[1.0], [], [inf, -0.0]], [0.25]),
        "PhotonicCompiler": analog.PhotonicCompiler(),
        "SurfaceCodePatch": ecc.build_surface_code(4),
        "PatchAssignment": ecc.select_patches([(4, 9.0), (1, 5.0)], 20, 3)[1],
        "SubcircuitSampleCounts": cutting.SubcircuitSampleCounts(2**64 - 1, 'q"\n and a label past the buffer',
                                                                 {"01": 3, "11": 2**64 - 1}, 0),
        "SampleCoefficient": cutting.SampleCoefficient(3, -0.0),
    }
    support = support_module()
    if support:
        field = support._restore("ContinuousFieldIR", ([],))
        field.data = [1.5, nan, -inf, 5e-324]
        delta = support._restore("HardwareDeltaModel", ([],))
        delta.calibration_data = [-0.0, 1e300]
        samples.update(ContinuousFieldIR=field, HardwareDeltaModel=delta)
    return samples


class Late:
    """Converts like nothing the module accepts: put last in a sequence, it
    fails the call after everything before it has been converted."""

    def __repr__(self):
        return "LATE"


LATE = Late()


def late(sequence):
    return [*sequence, LATE]


class Calls(collections.namedtuple("Calls", "valid failing")):
    """The arguments of one entry: `valid`, a call that succeeds (None for a
    class without constructor), and `failing`, {how it fails: arguments} of
    calls that fail, most of them late (after converting all or most of their
    arguments). A method's arguments start with its instance; an attribute's
    are the one value assigned to a sample instance."""


def sample_calls(items=4, width=3):
    """{entry: Calls} for every function (by qualified name, "ecc.select_patches"),
    constructor (class name), method ("IsingSimulator.solve_exact") and writable
    attribute ("LogicalGraph.variables"). `items` is the length of the long
    sequences, `width` the number of variables, qubits, nodes or samples: small
    for the allocation-failure sweep, whose work grows with every allocation a
    call makes, long for the leak check, so that a leaked copy shows."""
    from vesko_core import analog, cutting, ecc, sim

    if items < 3 or width < 3:
        raise ValueError("the samples need at least 3 items and a width of 3")
    samples = sample_instances()
    repeat = max(1, items // width)
    floats = [0.5 * k - 1.0 for k in range(items)]
    qubo = [((k % width, (k * 7 + 1) % width), 0.25 * (k % 9) - 1.0) for k in range(items)]
    fields = [(k % width, 0.5 - 0.125 * k) for k in range(items)]
    bits = [k % 2 for k in range(width)]
    text = "a text past the short-string buffer " + "x" * items
    variables = [sim.Variable(f"v{k}", "binary") for k in range(width)]
    interactions = [sim.Interaction(f"v{k}", f"v{(k + 1) % width}", 0.5 * k - 1.0) for k in range(width)]
    graph = sim.LogicalGraph(variables, interactions)
    wide_graph = sim.LogicalGraph([sim.Variable(f"w{k}", "binary") for k in range(items)], interactions)
    atoms = analog.NeutralAtomCompiler()
    coords = atoms.map_to_spatial_geometry(wide_graph)
    gates = [(("h", [k % width], []), ("rx", [k % width], [0.1 * k]), ("cx", [k % width, (k + 1) % width], []))[k % 3]
             for k in range(items)]
    distance = 2 * (width // 2) + 1
    stabilizers = [[k, k + 1] for k in range(width - 1)]
    dist = [[float(abs(i - j)) for j in range(width)] for i in range(width)]
    edges = [(k % width, (k + 1) % width, 1.0 + k % 5) for k in range(items)]
    ranked = [(k, 1.0 - k / (2 * items)) for k in range(items)]
    assignments = ecc.select_patches(ranked, 10**6, 3)
    circuit = [("cx", [k % items, (k + 1) % items]) if k % 2 else ("h", [k % items]) for k in range(items)]
    labels = ["a", "b"]
    counts = [cutting.SubcircuitSampleCounts(k, label, {format(b, "08b"): b + 1 for b in range(items)}, 10 * items)
              for k in range(width) for label in labels]
    coefficients = [cutting.SampleCoefficient(k, 0.5 - 0.25 * k) for k in range(width)]
    histogram = {format(b, "08b"): b for b in range(items)}
    history = ([0.5 + 0.002 * k for k in range(items)], [-1.0 - k for k in range(items)],
               [-0.5 - k for k in range(items)], [0.01 * (k % 10) for k in range(items)])
    conversion = "the last item"
    binding = "an extra argument"

    calls = {
        "apply_detuning_correction": Calls((floats, fields), {conversion: (floats, late(fields))}),
        "apply_coupling_correction": Calls((qubo, qubo[: items // 2]), {conversion: (qubo, late(qubo))}),
        "apply_rabi_correction": Calls((1.0, 0.01), {"the last argument": (1.0, LATE)}),
        "qubo_criticality": Calls((qubo, width), {
            conversion: (late(qubo), width),
            "a NaN weight, in the kernel's sort": (qubo + [((0, 1), math.nan)], width)}),
        "exact_ising_norm": Calls((fields, qubo, width), {conversion: (fields, late(qubo), width)}),
        "qubo_energy_spectrum": Calls((qubo, width), {
            conversion: (late(qubo), width),
            "the size limit": (qubo, 21),
            "an index past the end, in the kernel": (qubo + [((0, width + 3), 1.0)], width)}),
        "run_statevector": Calls((gates, width), {
            conversion: (late(gates), width),
            "an unknown gate, while running": (gates + [("bogus", [0], [])], width)}),
        "simulate_qubo_runs": Calls((qubo, bits, min(2 * items, 50), 0.1, 7),
                                    {conversion: (qubo, late(bits), 8, 0.1, 7)}),
        "vrp_qubo_terms": Calls((dist, 2.0, 3.0), {conversion: (dist[:-1] + [late(dist[-1][:-1])], 2.0, 3.0)}),
        "build_ecc_lookup_table": Calls((width, stabilizers), {
            conversion: (width, late(stabilizers)),
            "a qubit past n_data": (width, stabilizers + [[0, width]])}),
        "logical_failure_probability": Calls((width, stabilizers, list(range(width)), 0.01), {
            conversion: (width, stabilizers, late(range(width)), 0.01),
            "a logical qubit past n_data": (width, stabilizers, [*range(width), width], 0.01)}),
        "stoer_wagner_bisect": Calls((edges, width), {conversion: (late(edges), width)}),
        "ecc.build_surface_code": Calls((distance,), {"the last argument": (LATE,)}),
        "ecc.select_patches": Calls((ranked, 10**6, 3), {conversion: (late(ranked), 10**6, 3)}),
        "ecc.remap_circuit": Calls((circuit, assignments), {conversion: (circuit, late(assignments))}),
        "cutting.reconstruct_expectation": Calls((counts, coefficients, labels), {
            conversion: (counts, coefficients, late(labels)),
            "a label without counts, in the kernel": (counts, coefficients, ["a", "c"])}),
        # Constructors.
        "StackelbergSolver": Calls((0.9, 10, 0.1), {"the last argument": (0.9, 10, LATE)}),
        "IsingSimulator": Calls((), {binding: (LATE,)}),
        "LogicalGraph": Calls((variables * repeat, interactions * repeat),
                              {conversion: (variables * repeat, late(interactions * repeat))}),
        "Variable": Calls((text, "binary"), {"the last argument": (text, LATE)}),
        "Interaction": Calls((text, text[::-1], 1.0), {"the last argument": ("a", "b", LATE)}),
        "QuditSimulator": Calls((3, 2), {"the last argument": (3, LATE)}),
        "RydbergControlParameters": Calls((floats, floats, coords), {conversion: (floats, floats, late(coords))}),
        "NeutralAtomCompiler": Calls((), {binding: (LATE,)}),
        "PhotonicGBSParameters": Calls(([floats[:width]] * width, floats),
                                       {conversion: ([floats[:width]] * width, late(floats))}),
        "PhotonicCompiler": Calls((), {binding: (LATE,)}),
        "SubcircuitSampleCounts": Calls((0, "a", histogram, 10), {conversion: (0, "a", {**histogram, "z": LATE}, 10)}),
        "SampleCoefficient": Calls((1, 0.5), {"the last argument": (1, LATE)}),
        # Methods, their instance first.
        "StackelbergSolver.solve": Calls((samples["StackelbergSolver"], *history, 1.0),
                                         {conversion: (samples["StackelbergSolver"], *history[:3], late(history[3]),
                                                       1.0)}),
        "IsingSimulator.solve_exact": Calls((samples["IsingSimulator"], graph),
                                            {"the last argument": (samples["IsingSimulator"], LATE)}),
        "QuditSimulator.simulate": Calls((samples["QuditSimulator"],), {binding: (samples["QuditSimulator"], LATE)}),
        "NeutralAtomCompiler.map_to_spatial_geometry": Calls((atoms, wide_graph), {"the last argument": (atoms, LATE)}),
        "NeutralAtomCompiler.generate_rydberg_controls": Calls((atoms, graph, coords),
                                                               {conversion: (atoms, graph, late(coords))}),
        "PhotonicCompiler.build_arrazola_bromley_encoding": Calls((samples["PhotonicCompiler"], graph),
                                                                  {"the last argument": (samples["PhotonicCompiler"],
                                                                                         LATE)}),
        # Writable attributes: a value other than the sample's own.
        "LogicalGraph.variables": Calls((variables * repeat,), {conversion: (late(variables * repeat),)}),
        "LogicalGraph.interactions": Calls((interactions * repeat,), {conversion: (late(interactions * repeat),)}),
        "Variable.name": Calls((text,), {"a text UTF-8 cannot encode": ("\ud800" * items,)}),
        "Variable.domain": Calls(("spin " + text,), {"the value": (LATE,)}),
        "Interaction.i": Calls((text,), {"the value": (LATE,)}),
        "Interaction.j": Calls((text,), {"the value": (LATE,)}),
        "Interaction.weight": Calls((2.5,), {"the value": (LATE,)}),
        "ContinuousFieldIR.data": Calls((floats,), {conversion: (late(floats),)}),
        "HardwareDeltaModel.calibration_data": Calls((floats,), {conversion: (late(floats),)}),
    }
    # The array module takes the same arguments as its vesko_core counterparts and
    # refuses them alike; qubo_energies takes the spectrum's.
    calls.update({
        "vesko_core_arrays.qubo_energy_spectrum": calls["qubo_energy_spectrum"],
        "vesko_core_arrays.qubo_energies": calls["qubo_energy_spectrum"],
        "vesko_core_arrays.run_statevector": calls["run_statevector"],
        "vesko_core_arrays.simulate_qubo_runs": calls["simulate_qubo_runs"],
        "vesko_core_arrays.vrp_qubo_terms": calls["vrp_qubo_terms"],
        "vesko_core_arrays.build_ecc_lookup_table": calls["build_ecc_lookup_table"],
    })
    for name, cls in classes().items():
        if not has_constructor(cls):
            calls[name] = Calls(None, {"no constructor": (LATE,)})
    return calls


def table_gaps():
    """What the table of samples lacks for the built module, and what it has
    that the module does not; empty when they agree. The table must hold every
    function, constructor, method and writable attribute, and a sample instance
    of every class (of the classes no function makes, where this build can
    unpickle them)."""
    samples = sample_instances()
    calls = sample_calls()
    required, possible = list(functions()), set()
    gaps = []
    for name, cls in classes().items():
        required.append(name)
        required += [f"{name}.{method}" for method in methods(cls)]
        if name in samples:
            required += [f"{name}.{attr}" for attr in writable_attributes(cls, samples[name])]
        else:
            possible.update(f"{name}.{attr}" for attr in attributes(cls))
            if support_module() or has_constructor(cls):
                gaps.append(f"no sample instance of {name} in tests/helpers.py sample_instances()")
    gaps += [f"no sample call of {entry} in tests/helpers.py sample_calls()" for entry in required
             if entry not in calls]
    gaps += [f"a sample call of {entry} in tests/helpers.py sample_calls(), which the module does not have"
             for entry in calls if entry not in required and entry not in possible]
    return gaps


def snapshot(value):
    """Everything observable of a value, as plain comparable data: for an
    instance of the module its class, every attribute in definition order and,
    where pickling is supported, its state (so fields without an attribute count
    too); floats bit for bit, NaN equal to NaN."""
    if isinstance(value, float):
        return "nan" if math.isnan(value) else value.hex()
    if isinstance(value, (list, tuple)):
        return tuple(snapshot(item) for item in value)
    if isinstance(value, dict):
        return tuple(sorted((str(key), snapshot(item)) for key, item in value.items()))
    cls = type(value)
    if cls.__module__ == "builtins" and classes().get(cls.__name__) is cls:
        support = support_module()
        state = snapshot(support._state(value)) if support else None
        return (cls.__name__, tuple((name, snapshot(getattr(value, name))) for name in attributes(cls)), state)
    return value


# ---------------------------------------------------------------------------
# The array module against vesko_core: each of its functions gives the result
# of a vesko_core function as numpy arrays (qubo_energies the energies the
# spectrum enumerates), and refuses what that function refuses, alike.

ARRAY_COUNTERPARTS = {
    "qubo_energy_spectrum": "qubo_energy_spectrum",
    "qubo_energies": "qubo_energy_spectrum",
    "run_statevector": "run_statevector",
    "simulate_qubo_runs": "simulate_qubo_runs",
    "vrp_qubo_terms": "vrp_qubo_terms",
    "build_ecc_lookup_table": "build_ecc_lookup_table",
}


def counterpart_message(name, message):
    """The message of vesko_core's counterpart as the array function `name` gives
    it: a message that names the function names `name` instead."""
    return message.replace(ARRAY_COUNTERPARTS[name], name)


def _array_differences(label, actual, expected, dtype):
    import numpy as np

    expected = np.asarray(expected, dtype=dtype)
    if not isinstance(actual, np.ndarray):
        return [f"{label} is a {type(actual).__name__}, not a numpy array"]
    if (actual.dtype, actual.shape) != (expected.dtype, expected.shape):
        return [f"{label} is {actual.dtype} {actual.shape}, not {expected.dtype} {expected.shape}"]
    if actual.tobytes() != expected.tobytes():
        first = next(k for k, (a, b) in enumerate(zip(actual.tobytes(), expected.tobytes())) if a != b)
        return [f"{label} differs from byte {first} on"]
    return []


def _rows(actual, rows):
    """A list of equal rows as a 2-D array; with no rows, as many columns as `actual`
    has (the rows do not say)."""
    import numpy as np

    if rows:
        return np.array(rows, dtype=np.uint8).reshape(len(rows), -1)
    return np.zeros((0, actual.shape[1] if getattr(actual, "ndim", 0) == 2 else 0), dtype=np.uint8)


def array_result_differences(name, result, core_result):
    """How the array function `name`'s `result` differs from numpy.array of
    `core_result`, its vesko_core counterpart's result for the same arguments,
    compared bit for bit with dtypes and shapes (for qubo_energies: from the
    energies the spectrum enumerates); [] when it does not."""
    import numpy as np

    def parts(count):
        if not isinstance(result, tuple) or len(result) != count:
            return None
        return result

    if name == "run_statevector":
        expected = np.array(core_result, dtype=np.float64).reshape(-1, 2).view(np.complex128).reshape(-1)
        return _array_differences("the amplitudes", result, expected, np.complex128)
    if name == "qubo_energy_spectrum":
        if parts(3) is None:
            return [f"the result is {type(result).__name__}, not a 3-tuple"]
        bits, best, levels = result
        found = _array_differences("the assignment", bits, core_result[0], np.uint8)
        if type(best) is not float or best.hex() != core_result[1].hex():
            found.append(f"the best energy {best!r} is not {core_result[1]!r}")
        return found + _array_differences("the levels", levels, core_result[2], np.float64)
    if name == "qubo_energies":
        from reference_qubo import spectrum_key

        bits, best, levels = core_result
        found = _array_differences("the energies", result, np.zeros(2 ** len(bits)), np.float64)
        if found and not found[0].endswith(" on"):
            return found  # not an array of 2**n_vars energies
        energies = result.tolist()
        keys = sorted({spectrum_key(energy) for energy in energies})
        if [(key / 1e9).hex() for key in keys] != [level.hex() for level in levels]:
            return ["the distinct energies are not the spectrum's levels"]
        first_best, best_counter = math.inf, 0
        for counter, energy in enumerate(energies):
            if first_best > energy:
                first_best, best_counter = energy, counter
        if first_best.hex() != best.hex() or [(best_counter >> k) & 1 for k in range(len(bits))] != bits:
            return ["the first least energy is not the spectrum's best"]
        return []
    if name == "simulate_qubo_runs":
        if parts(2) is None:
            return [f"the result is {type(result).__name__}, not a 2-tuple"]
        runs, energies = core_result
        return (_array_differences("the runs", result[0], _rows(result[0], runs), np.uint8)
                + _array_differences("the energies", result[1], energies, np.float64))
    if name == "build_ecc_lookup_table":
        if parts(2) is None:
            return [f"the result is {type(result).__name__}, not a 2-tuple"]
        return (_array_differences("the syndromes", result[0], _rows(result[0], [s for s, _ in core_result]),
                                   np.uint8)
                + _array_differences("the corrections", result[1],
                                     _rows(result[1], [e for _, e in core_result]), np.uint8))
    if name == "vrp_qubo_terms":
        if parts(3) is None:
            return [f"the result is {type(result).__name__}, not a 3-tuple"]
        # Variable x_{i}_{t} is i * n + t; every one of them has its linear term.
        nodes = [tuple(int(part) for part in variable.split("_")[1:]) for key in core_result for variable in key]
        n = 1 + max((i for i, _ in nodes), default=-1)

        def index(variable):
            _, node, position = variable.split("_")
            return int(node) * n + int(position)

        return (_array_differences("the first indices", result[0], [index(a) for a, _ in core_result], np.int64)
                + _array_differences("the second indices", result[1], [index(b) for _, b in core_result],
                                     np.int64)
                + _array_differences("the weights", result[2], list(core_result.values()), np.float64))
    raise KeyError(f"no comparison for the array function {name}")


# ---------------------------------------------------------------------------
# Floats


def float_bits(x):
    """A value that compares equal only for identical doubles (NaN equal to NaN)."""
    return "nan" if math.isnan(x) else float.hex(x)


def same_floats(a, b):
    return len(a) == len(b) and all(float_bits(x) == float_bits(y) for x, y in zip(a, b))


AWKWARD = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.1, 0.2, 0.3, 1e16, -1e16, 1e-300, 3.0, 2.5]


def random_weight(rng, special=0.0):
    """Mostly ordinary floats; with probability `special` an inf or NaN."""
    r = rng.random()
    if r < special:
        return rng.choice([math.inf, -math.inf, math.nan])
    if r < 0.3:
        return rng.choice(AWKWARD)
    return rng.uniform(-10, 10)
