"""A walk through vesko_core in the order a researcher uses it."""

import vesko_core

# A small QUBO: ((i, j), w) terms; i == j is a linear term.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((2, 2), -1.0), ((0, 1), 2.0), ((1, 2), 2.0)]
best, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 3)
print(f"exact optimum {best} with energy {energy}; energy levels {levels}")

# Compile for analog hardware: the same problem as a named-variable Ising graph.
from vesko_core import analog, cutting, sim  # noqa: E402

graph = sim.LogicalGraph(
    [sim.Variable(name, "spin") for name in ("a", "b", "c")],
    [sim.Interaction("a", "b", 2.0), sim.Interaction("b", "c", 2.0), sim.Interaction("a", "a", -1.0)],
)
atoms = analog.NeutralAtomCompiler()
coords = atoms.map_to_spatial_geometry(graph)
controls = atoms.generate_rydberg_controls(graph, coords)
print("atoms at", [(c.x, c.y) for c in coords], f"with {len(controls.omega)} drive samples")
gbs = analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph)
print("GBS adjacency", gbs.adjacency_matrix, "phases", [round(p, 4) for p in gbs.phases])

# Pre-distort the controls against the measured calibration errors.
detunings = vesko_core.apply_detuning_correction(controls.delta[:3], [(1, 0.05)])
couplings = vesko_core.apply_coupling_correction([((0, 1), 2.0), ((1, 2), 2.0)], [((0, 1), 0.1)])
rabi = vesko_core.apply_rabi_correction(controls.omega[0], -0.02)
print("corrected detunings", detunings, "couplings", couplings, f"rabi {rabi:.4f}")

# Reconstruct a cut circuit: a Bell state made by H, CZ, H with the CZ cut into six
# local QPD samples; sub-circuit A is qubit 0, B is qubit 1 (QPD bit first).
samples = [
    (0.5, {"0": 500, "1": 500}, {"0": 500, "1": 500}),
    (0.5, {"0": 500, "1": 500}, {"0": 500, "1": 500}),
    (0.5, {"00": 500, "11": 500}, {"0": 1000}),
    (-0.5, {"00": 500, "11": 500}, {"1": 1000}),
    (0.5, {"0": 500, "1": 500}, {"00": 250, "01": 250, "10": 250, "11": 250}),
    (-0.5, {"0": 500, "1": 500}, {"00": 250, "01": 250, "10": 250, "11": 250}),
]
counts = [cutting.SubcircuitSampleCounts(s, label, histogram, 1000)
          for s, (_, a, b) in enumerate(samples) for label, histogram in (("A", a), ("B", b))]
coefficients = [cutting.SampleCoefficient(s, coefficient) for s, (coefficient, _, _) in enumerate(samples)]
print("<Z Z> of the cut Bell circuit:", cutting.reconstruct_expectation(counts, coefficients, ["A", "B"]))
