"""What the fuzzer calls, read from the built module: every function, constructor,
method and writable attribute with its parameters in text-signature order, and the
state tuple each class pickles to. The only thing written here by hand is the kind
of each parameter (what a valid value looks like); an entry of the module without a
kind, or a kind for something the module does not have, stops the fuzzer."""

import helpers
from helpers import InternalError, support_module, use_host_standin

SizeViolation = use_host_standin().SizeViolation

import vesko_core  # noqa: E402,F401  (after the stand-in)

# ---------------------------------------------------------------------------
# Parameter kinds: ("u64", cheap, limit, mid_ok, role), ("bit",), ("f64",),
# ("str", vocabulary), ("seq", K), ("tup", K1, ..., Kn), ("map", K), ("inst", Class)


def u64(cheap, limit=None, mid_ok=False, role=None):
    """cheap: valid values are drawn from 0..cheap; limit: a size limit of the
    kernel (values above it are tried, values between cheap and limit are not,
    as they would take long); mid_ok: values up to 10**9 are quick; role "size"
    or "index": mostly the case's own size n, or an index below it, so that the
    sizes and indices of one call fit together and reach the kernels."""
    return ("u64", cheap, limit, mid_ok, role)


BIT = ("bit",)
F64 = ("f64",)
TEXT = ("str", None)
GATE = ("str", ("h", "s", "t", "x", "y", "z", "rx", "ry", "rz", "u", "cx", "cz", "swap", "H", ""))
LABEL = ("str", ("a", "b", "a", "b", "sub\"0"))


def seq(kind):
    return ("seq", kind)


def tup(*kinds):
    return ("tup",) + kinds


def dmap(kind):
    return ("map", kind)


def inst(name):
    return ("inst", name)


INDEX = u64(14, mid_ok=True, role="index")
QUBO = seq(tup(tup(INDEX, INDEX), F64))
STABILIZERS = seq(seq(u64(13, mid_ok=True, role="index")))
GRAPH = inst("LogicalGraph")
COORDS = seq(inst("SpatialCoordinates"))

# The kind of each parameter of each function ("ecc.select_patches"), constructor
# ("LogicalGraph") and method ("StackelbergSolver.solve").
PARAMETER_KINDS = {
    "apply_detuning_correction": {"detunings": seq(F64), "offsets": seq(tup(INDEX, F64))},
    "apply_coupling_correction": {"couplings": QUBO, "errors": QUBO},
    "apply_rabi_correction": {"rabi_frequency": F64, "global_rabi_error": F64},
    "qubo_criticality": {"qubo": QUBO, "n_vars": u64(14, role="size")},
    "exact_ising_norm": {"dh": seq(tup(INDEX, F64)), "dj": QUBO, "n_sites": u64(12, 20, role="size")},
    "qubo_energy_spectrum": {"qubo": QUBO, "n_vars": u64(12, 20, role="size")},
    "run_statevector": {"instructions": seq(tup(GATE, seq(u64(11, mid_ok=True, role="index")), seq(F64))),
                        "n_qubits": u64(10, 24, role="size")},
    "simulate_qubo_runs": {"qubo": QUBO, "base_bits": seq(BIT), "n_runs": u64(300), "noise_level": F64,
                           "seed": u64(2**64 - 1, mid_ok=True)},
    "vrp_qubo_terms": {"dist": seq(seq(F64)), "penalty_a": F64, "penalty_b": F64},
    "build_ecc_lookup_table": {"n_data": u64(12, 26, role="size"), "z_stabilizers": STABILIZERS},
    "logical_failure_probability": {"n_data": u64(12, 26, role="size"), "z_stabilizers": STABILIZERS,
                                    "logical_z": seq(u64(13, mid_ok=True, role="index")), "physical_error_rate": F64},
    "stoer_wagner_bisect": {"edges": seq(tup(u64(40, mid_ok=True, role="index"), u64(40, mid_ok=True, role="index"),
                                             F64)),
                            "n_nodes": u64(40, role="size")},
    "ecc.build_surface_code": {"distance": u64(25)},
    "ecc.select_patches": {"ranked": seq(tup(INDEX, F64)), "physical_qubit_budget": u64(500, mid_ok=True),
                           "distance": u64(7, mid_ok=True)},
    "ecc.remap_circuit": {"circuit": seq(tup(GATE, seq(INDEX))), "assignments": seq(inst("PatchAssignment"))},
    "cutting.reconstruct_expectation": {"counts": seq(inst("SubcircuitSampleCounts")),
                                        "coefficients": seq(inst("SampleCoefficient")),
                                        "subcircuit_labels": seq(LABEL)},
    # Constructors.
    "StackelbergSolver": {"target_kappa": F64, "max_iterations": u64(100, mid_ok=True), "learning_rate": F64},
    "IsingSimulator": {},
    "LogicalGraph": {"variables": seq(inst("Variable")), "interactions": seq(inst("Interaction"))},
    "Variable": {"name": TEXT, "domain": TEXT},
    "Interaction": {"i": TEXT, "j": TEXT, "weight": F64},
    "QuditSimulator": {"levels": u64(9, mid_ok=True), "num_sites": u64(50)},
    "RydbergControlParameters": {"omega": seq(F64), "delta": seq(F64), "atom_positions": COORDS},
    "NeutralAtomCompiler": {},
    "PhotonicGBSParameters": {"adjacency_matrix": seq(seq(F64)), "phases": seq(F64)},
    "PhotonicCompiler": {},
    "SubcircuitSampleCounts": {"sample_index": u64(3, mid_ok=True), "subcircuit_label": LABEL,
                               "counts": dmap(u64(50, mid_ok=True)), "shots": u64(100, mid_ok=True)},
    "SampleCoefficient": {"sample_index": u64(3, mid_ok=True), "coefficient": F64},
    # Methods.
    "StackelbergSolver.solve": {"confidences": seq(F64), "best_energies": seq(F64),
                                "second_best_energies": seq(F64), "chain_break_fractions": seq(F64),
                                "current_chain_strength": F64},
    "IsingSimulator.solve_exact": {"graph": GRAPH},
    "QuditSimulator.simulate": {},
    "NeutralAtomCompiler.map_to_spatial_geometry": {"graph": GRAPH},
    "NeutralAtomCompiler.generate_rydberg_controls": {"graph": GRAPH, "coords": COORDS},
    "PhotonicCompiler.build_arrazola_bromley_encoding": {"graph": GRAPH},
}

# The kind of each writable attribute.
ATTRIBUTE_KINDS = {
    "LogicalGraph.variables": seq(inst("Variable")),
    "LogicalGraph.interactions": seq(inst("Interaction")),
    "Variable.name": TEXT,
    "Variable.domain": TEXT,
    "Interaction.i": TEXT,
    "Interaction.j": TEXT,
    "Interaction.weight": F64,
    "ContinuousFieldIR.data": seq(F64),
    "HardwareDeltaModel.calibration_data": seq(F64),
}

# The state tuple of the classes without constructor; the others pickle to
# their constructor's arguments.
STATE_KINDS = {
    "EquilibriumScore": tup(F64, F64, F64, u64(100, mid_ok=True), F64),
    "ContinuousFieldIR": tup(seq(F64)),
    "HardwareDeltaModel": tup(seq(F64)),
    "SpatialCoordinates": tup(F64, F64),
    "SurfaceCodePatch": tup(u64(25)),
    "PatchAssignment": tup(*[u64(2**64 - 1, mid_ok=True)] * 4),
}

# ---------------------------------------------------------------------------
# Derived from the module


def resolve(path):
    obj = vesko_core
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def params_of(key, callable_):
    """[(name, kind)] in signature order, and the number of required parameters."""
    params = helpers.parameters(callable_)
    kinds = PARAMETER_KINDS.get(key, {})
    helpers.missing(f"parameter kind of {key}", list(kinds), [name for name, _ in params])
    return [(name, kinds[name]) for name, _ in params], sum(required for _, required in params)


SUPPORT = support_module()
CLASSES = helpers.classes()
SAMPLES = helpers.sample_instances()

# (qualified name, [(parameter, kind)], required count)
FUNCTIONS = [(path, *params_of(path, fn)) for path, fn in helpers.functions().items()]
# Constructor parameters; None marks a class without constructor (called with random arguments).
CONSTRUCTORS = {name: params_of(name, cls)[0] if helpers.has_constructor(cls) else None
                for name, cls in CLASSES.items()}
METHODS = [(name, method, params_of(f"{name}.{method}", descriptor)[0])
           for name, cls in CLASSES.items() for method, descriptor in helpers.methods(cls).items()]
helpers.missing("parameter kinds", list(PARAMETER_KINDS),
                [path for path, _, _ in FUNCTIONS] + [name for name, params in CONSTRUCTORS.items() if params is not None]
                + [f"{cls}.{method}" for cls, method, _ in METHODS])

# Attributes per class: [(name, kind or None when read-only)], in definition order.
# Writability is tried on the sample instance; a class without one (no function
# makes it and this build cannot unpickle) has no instances to write to either.
ATTRIBUTES = {}
for _name, _cls in CLASSES.items():
    _writable = helpers.writable_attributes(_cls, SAMPLES[_name]) if _name in SAMPLES else []
    ATTRIBUTES[_name] = [(attr, ATTRIBUTE_KINDS.get(f"{_name}.{attr}", ()) if attr in _writable else None)
                         for attr in helpers.attributes(_cls)]
helpers.missing("attribute kind", [key for key in ATTRIBUTE_KINDS if key.split(".")[0] in SAMPLES],
                [f"{name}.{attr}" for name, attrs in ATTRIBUTES.items() for attr, kind in attrs if kind is not None])
NO_INSTANCES = tuple(name for name in CLASSES if name not in SAMPLES)
SETTERS = [(cls, name, kind) for cls, attrs in ATTRIBUTES.items() for name, kind in attrs
           if kind is not None and cls not in NO_INSTANCES]

STATES = {name: tup(*(kind for _, kind in params)) if params is not None else STATE_KINDS.get(name)
          for name, params in CONSTRUCTORS.items()}
helpers.missing("state kind", list(STATE_KINDS), [name for name, params in CONSTRUCTORS.items() if params is None])
if SUPPORT:
    for _name, _kind in STATES.items():
        _length = len(SUPPORT._state(SAMPLES[_name])[1])
        if _length != len(_kind) - 1:
            raise SystemExit(f"the state of {_name} holds {_length} fields, its kind here {len(_kind) - 1}")

__all__ = ["InternalError", "SizeViolation", "vesko_core"]
