"""The fuzzer's hand-written table: the kind of every parameter of every
function, constructor and method, of every writable attribute, and of the
state tuple of each class without constructor (what a valid value looks like).
gaps() names what the table lacks for the built module, or has that the module
does not; the fuzzer stops on either, and the test suite runs the same check
(tests/test_tool_tables.py)."""

import surface
from surface.samples import sample_instances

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

# The kind of each parameter of each function ("ecc.select_patches",
# "vesko_core_arrays.qubo_energies"), constructor ("LogicalGraph") and method
# ("StackelbergSolver.solve").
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
# The array module takes what its vesko_core counterparts take; qubo_energies
# takes the spectrum's arguments.
PARAMETER_KINDS.update({
    "vesko_core_arrays.qubo_energy_spectrum": PARAMETER_KINDS["qubo_energy_spectrum"],
    "vesko_core_arrays.qubo_energies": PARAMETER_KINDS["qubo_energy_spectrum"],
    "vesko_core_arrays.run_statevector": PARAMETER_KINDS["run_statevector"],
    "vesko_core_arrays.simulate_qubo_runs": PARAMETER_KINDS["simulate_qubo_runs"],
    "vesko_core_arrays.vrp_qubo_terms": PARAMETER_KINDS["vrp_qubo_terms"],
    "vesko_core_arrays.build_ecc_lookup_table": PARAMETER_KINDS["build_ecc_lookup_table"],
})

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
# The table against the built module


def gaps():
    """What this table lacks for the built module, and what it has that the
    module does not; empty when they agree."""
    found = []
    samples = sample_instances()
    support = surface.support_module()
    classes = surface.classes()
    callables = dict(surface.functions())
    callables.update((name, cls) for name, cls in classes.items() if surface.has_constructor(cls))
    callables.update((f"{name}.{method}", descriptor) for name, cls in classes.items()
                     for method, descriptor in surface.methods(cls).items())
    for key, callable_ in callables.items():
        wanted = [name for name, _ in surface.parameters(callable_)]
        if key not in PARAMETER_KINDS:
            found.append(f"no parameter kinds of {key}({', '.join(wanted)}) in tools/fuzz/kinds.py PARAMETER_KINDS")
            continue
        have = list(PARAMETER_KINDS[key])
        found += [f"no kind of parameter {name} of {key} in tools/fuzz/kinds.py PARAMETER_KINDS"
                  for name in wanted if name not in have]
        found += [f"a kind of parameter {name} of {key} in tools/fuzz/kinds.py PARAMETER_KINDS, which it does not have"
                  for name in have if name not in wanted]
    found += [f"parameter kinds of {key} in tools/fuzz/kinds.py PARAMETER_KINDS, which the module does not have"
              for key in PARAMETER_KINDS if key not in callables]

    writable = {f"{name}.{attr}" for name, cls in classes.items() if name in samples
                for attr in surface.writable_attributes(cls, samples[name])}
    found += [f"no kind of the writable attribute {key} in tools/fuzz/kinds.py ATTRIBUTE_KINDS"
              for key in sorted(writable) if key not in ATTRIBUTE_KINDS]
    found += [f"a kind of the attribute {key} in tools/fuzz/kinds.py ATTRIBUTE_KINDS, which is not a writable one"
              for key in ATTRIBUTE_KINDS if key.split(".")[0] in samples and key not in writable]

    unconstructed = [name for name, cls in classes.items() if not surface.has_constructor(cls)]
    found += [f"no state kind of {name} in tools/fuzz/kinds.py STATE_KINDS" for name in unconstructed
              if name not in STATE_KINDS]
    found += [f"a state kind of {name} in tools/fuzz/kinds.py STATE_KINDS, which has a constructor or is no class"
              for name in STATE_KINDS if name not in unconstructed]
    if support:  # a pickle's state: the constructor's arguments, or the fields STATE_KINDS lists
        for name, cls in classes.items():
            if name not in samples or not (surface.has_constructor(cls) or name in STATE_KINDS):
                continue
            length = len(support._state(samples[name])[1])
            kinds = len(surface.parameters(cls)) if surface.has_constructor(cls) else len(STATE_KINDS[name]) - 1
            if length != kinds:
                found.append(f"the state of {name} holds {length} fields, its kinds in tools/fuzz/kinds.py {kinds}")
    return found
