"""The table of samples: one instance of every class, and for every entry of the
modules a valid call and calls that fail, most of them late. The tests, the
fuzzer's instance pool, the leak check and the allocation-failure sweep all read
it; table_gaps() names what it lacks for the built modules. Also snapshot(), all
that is observable of a value, which they compare instances and results by."""

import collections
import math

import vesko_core

from . import attributes, classes, functions, has_constructor, methods, support_module, writable_attributes

TABLE = "tools/surface/samples.py"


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
    # The array module's classes: the largest index, a signed zero and a NaN
    # scale, parameters where a gate ignores them, and a diagonal of awkward values.
    from vesko_core_arrays import Parameter, ParametricCircuit
    samples["Parameter"] = Parameter(2**63 - 1, -0.0)
    samples["ParametricCircuit"] = ParametricCircuit(
        [("h", [0], []), ("h", [1], [Parameter(5)]), ("rx", [1], [Parameter(0, nan)]),
         ("diagonal", [], [Parameter(1, -2.0), 7.0]), ("cx", [0, 2], [inf]), ("u", [2], [0.5, Parameter(2), -0.0])],
        3, diagonal=[0.0, -0.0, 1.0, nan, inf, 1.0, 2.0, 5e-324])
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
    from vesko_core_arrays import Parameter, ParametricCircuit
    parametric_gates = [(name, qubits, [Parameter(k % 3, 0.5)] if params else params)
                        for k, (name, qubits, params) in enumerate(gates)] + [("diagonal", [], [Parameter(3)])]
    diagonal = [0.25 * (k % 5) for k in range(2**width)]
    parametric = ParametricCircuit(parametric_gates, width, diagonal)
    thetas = [[0.1 * k, -0.2, 0.3 * k, 1.0] for k in range(items)]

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
        # The array module's classes and methods.
        "Parameter": Calls((items, 0.5), {"the last argument": (items, LATE)}),
        "ParametricCircuit": Calls((parametric_gates, width, diagonal), {
            conversion: (late(parametric_gates), width, diagonal),
            "the diagonal's last value": (parametric_gates, width, late(diagonal)),
            "an unknown gate, while compiling": (parametric_gates + [("bogus", [0], [])], width, diagonal)}),
        "ParametricCircuit.statevector": Calls((parametric, thetas[-1]), {
            "the last value": (parametric, late(thetas[-1])),
            "a theta of another length": (parametric, thetas[-1] + [0.0])}),
        "ParametricCircuit.expectations": Calls((parametric, thetas, diagonal), {
            "the observable's last value": (parametric, thetas, late(diagonal)),
            "an observable of another length, in the kernel": (parametric, thetas, diagonal + [0.0])}),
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
                gaps.append(f"no sample instance of {name} in {TABLE} sample_instances()")
    gaps += [f"no sample call of {entry} in {TABLE} sample_calls()" for entry in required
             if entry not in calls]
    gaps += [f"a sample call of {entry} in {TABLE} sample_calls(), which the module does not have"
             for entry in calls if entry not in required and entry not in possible]
    return gaps


def snapshot(value):
    """Everything observable of a value, as plain comparable data: for an
    instance of the module its class, every attribute in definition order and,
    where pickling is supported, its state (so fields without an attribute count
    too); floats bit for bit, NaN equal to NaN; numpy arrays by their bytes."""
    if isinstance(value, float):
        return "nan" if math.isnan(value) else value.hex()
    if isinstance(value, (list, tuple)):
        return tuple(snapshot(item) for item in value)
    if isinstance(value, dict):
        return tuple(sorted((str(key), snapshot(item)) for key, item in value.items()))
    if type(value).__name__ == "ndarray":  # a numpy array in a state: its type, shape and bytes
        return ("ndarray", str(value.dtype), value.shape, value.tobytes())
    cls = type(value)
    if cls.__module__ == "builtins" and classes().get(cls.__name__) is cls:
        support = support_module()
        state = snapshot(support._state(value)) if support else None
        return (cls.__name__, tuple((name, snapshot(getattr(value, name))) for name in attributes(cls)), state)
    return value
