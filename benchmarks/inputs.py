"""Seeded inputs of every kernel at a given size, shared by the benchmark harness
(run.py) and the instruction-count gate (instruction_counts.py), so both measure
the same kind of problem."""

import random

import vesko_core
from vesko_core import analog, cutting, ecc, sim

ANGLE = 0.3


def qubo_terms(n_vars, n_terms, seed=1):
    rng = random.Random(seed)
    return [((rng.randrange(n_vars), rng.randrange(n_vars)), rng.uniform(-1, 1)) for _ in range(n_terms)]


def ising_entries(n, n_fields, n_couplings, seed=1):
    rng = random.Random(seed)
    dh = [(rng.randrange(n), rng.uniform(-1, 1)) for _ in range(n_fields)]
    dj = [((rng.randrange(n), rng.randrange(n)), rng.uniform(-1, 1)) for _ in range(n_couplings)]
    return dh, dj


def logical_graph(n, n_interactions, seed=1):
    rng = random.Random(seed)
    names = [f"q{k}" for k in range(n)]
    interactions = [(rng.choice(names), rng.choice(names), rng.uniform(-1, 1)) for _ in range(n_interactions)]
    graph = sim.LogicalGraph([sim.Variable(v, "spin") for v in names],
                             [sim.Interaction(i, j, w) for i, j, w in interactions])
    return names, interactions, graph


def noisy_runs(n_runs, n_vars, n_terms, seed=3):
    """Arguments of simulate_qubo_runs: (qubo, base_bits, n_runs, noise_level, seed)."""
    rng = random.Random(seed)
    qubo = qubo_terms(n_vars, n_terms, seed)
    bits = [rng.randrange(2) for _ in range(n_vars)]
    return qubo, bits, n_runs, 0.05, 42


def circuit_layers(n, count):
    """`count` layers of h on every qubit, rz on every qubit and a cx chain."""
    gates = []
    for _ in range(count):
        gates += [("h", [q], []) for q in range(n)]
        gates += [("rz", [q], [ANGLE]) for q in range(n)]
        gates += [("cx", [q, q + 1], []) for q in range(n - 1)]
    return gates


def surface_code_args(distance, p=0.05):
    """Arguments of logical_failure_probability for a distance-d patch."""
    patch = ecc.build_surface_code(distance)
    return distance * distance, patch.z_stabilizers, patch.logical_z, p


def dense_graph(n, seed=None):
    """Every pair joined, weights uniform in [0, 1)."""
    rng = random.Random(n if seed is None else seed)
    return [(i, j, rng.random()) for i in range(n) for j in range(i + 1, n)]


def distance_matrix(n, seed=1):
    rng = random.Random(seed)
    return [[rng.uniform(0.0, 100.0) for _ in range(n)] for _ in range(n)]


def cutting_records(n_samples, n_bits=6, labels=("A", "B"), shots=4096, seed=0):
    """(raw, counts, coefficients): raw maps (sample, label) to the histogram in
    bitstring order; counts and coefficients are the module's records."""
    rng = random.Random(seed)
    bitstrings = [format(k, f"0{n_bits}b") for k in range(1 << n_bits)]
    raw = {}
    for s in range(n_samples):
        for label in labels:
            cuts = sorted(rng.randrange(shots + 1) for _ in range(len(bitstrings) - 1))
            raw[(s, label)] = [b - a for a, b in zip([0] + cuts, cuts + [shots])]
    counts = [cutting.SubcircuitSampleCounts(s, label, dict(zip(bitstrings, raw[(s, label)])), shots)
              for (s, label) in raw]
    coefficients = [cutting.SampleCoefficient(s, rng.choice([0.5, -0.5, 1.0 / 3, -1.0 / 3]))
                    for s in range(n_samples)]
    return raw, counts, coefficients


def stackelberg_history(length, seed=1):
    rng = random.Random(seed)
    confidences = [rng.random() for _ in range(length)]
    best = [-rng.uniform(1, 10) for _ in range(length)]
    second = [b + rng.uniform(0, 5) for b in best]
    breaks = [rng.random() * 0.2 for _ in range(length)]
    return confidences, best, second, breaks


def small_calls():
    """One call of every entry with a loop at a small fixed size, name -> callable,
    each entry named as the table of samples names it (tools/surface/samples.py);
    the inputs are built here, outside the calls. Every other function,
    constructor and method is in UNCOUNTED, with the reason. The array module's functions
    take the same inputs as their vesko_core counterparts, except its lookup table
    and tour QUBO, which take larger ones: without Python objects to build, at the
    counterparts' sizes numpy's own calls would be a few percent of the count."""
    import vesko_core_arrays as arrays  # needs numpy, which only this module's entries use

    n = 14
    q = qubo_terms(n, 60)
    dh, dj = ising_entries(n, 20, 60)
    _, _, graph = logical_graph(n, 60)
    _, _, big_graph = logical_graph(200, 600)
    runs = noisy_runs(1000, 50, 200)
    criticality_terms = qubo_terms(300, 2000)
    gates = circuit_layers(12, 2)
    d4 = surface_code_args(4)
    d5 = surface_code_args(5)
    edges = dense_graph(60)
    dist = distance_matrix(12)
    dist24 = distance_matrix(24)
    rng = random.Random(2)
    detunings = [rng.uniform(-1, 1) for _ in range(1000)]
    offsets = [(rng.randrange(1200), rng.uniform(-0.1, 0.1)) for _ in range(500)]
    couplings = qubo_terms(100, 1000)
    errors = qubo_terms(100, 500, seed=2)
    ranked = vesko_core.qubo_criticality(criticality_terms, 300)
    assignments = ecc.select_patches(ranked, 250 * 25, 5)
    circuit = [("cx", [rng.randrange(300), rng.randrange(300)]) for _ in range(1000)]
    solver = vesko_core.StackelbergSolver(0.99, 10, 0.5)
    history = stackelberg_history(1000)
    atoms, photonic = analog.NeutralAtomCompiler(), analog.PhotonicCompiler()
    coords = atoms.map_to_spatial_geometry(big_graph)
    variables, interactions = big_graph.variables, big_graph.interactions
    raw, counts, coefficients = cutting_records(100)
    histogram = counts[0].counts
    controls = [rng.uniform(0, 1) for _ in range(1000)]
    matrix = [[rng.uniform(-1, 1) for _ in range(40)] for _ in range(40)]
    ising = sim.IsingSimulator()
    qudits = sim.QuditSimulator(3, 1000)
    return {
        "qubo_energy_spectrum": lambda: vesko_core.qubo_energy_spectrum(q, n),
        "exact_ising_norm": lambda: vesko_core.exact_ising_norm(dh, dj, n),
        "IsingSimulator.solve_exact": lambda: ising.solve_exact(graph),
        "simulate_qubo_runs": lambda: vesko_core.simulate_qubo_runs(*runs),
        "qubo_criticality": lambda: vesko_core.qubo_criticality(criticality_terms, 300),
        "run_statevector": lambda: vesko_core.run_statevector(gates, 12),
        "build_ecc_lookup_table": lambda: vesko_core.build_ecc_lookup_table(d4[0], d4[1]),
        "logical_failure_probability": lambda: vesko_core.logical_failure_probability(*d4),
        "ecc.build_surface_code": lambda: ecc.build_surface_code(15),
        "ecc.select_patches": lambda: ecc.select_patches(ranked, 250 * 25, 5),
        "ecc.remap_circuit": lambda: ecc.remap_circuit(circuit, assignments),
        "stoer_wagner_bisect": lambda: vesko_core.stoer_wagner_bisect(edges, 60),
        "vrp_qubo_terms": lambda: vesko_core.vrp_qubo_terms(dist, 10.0, 1.0),
        "apply_detuning_correction": lambda: vesko_core.apply_detuning_correction(detunings, offsets),
        "apply_coupling_correction": lambda: vesko_core.apply_coupling_correction(couplings, errors),
        "StackelbergSolver.solve": lambda: solver.solve(*history, 1.0),
        "LogicalGraph": lambda: sim.LogicalGraph(variables, interactions),
        "RydbergControlParameters": lambda: analog.RydbergControlParameters(controls, controls, coords),
        "PhotonicGBSParameters": lambda: analog.PhotonicGBSParameters(matrix, controls[:40]),
        "NeutralAtomCompiler.map_to_spatial_geometry": lambda: atoms.map_to_spatial_geometry(big_graph),
        "NeutralAtomCompiler.generate_rydberg_controls": lambda: atoms.generate_rydberg_controls(big_graph, coords),
        "PhotonicCompiler.build_arrazola_bromley_encoding": lambda: photonic.build_arrazola_bromley_encoding(big_graph),
        "QuditSimulator.simulate": lambda: qudits.simulate(),
        "SubcircuitSampleCounts": lambda: cutting.SubcircuitSampleCounts(0, "A", histogram, 4096),
        "cutting.reconstruct_expectation": lambda: cutting.reconstruct_expectation(counts, coefficients, ["A", "B"]),
        "vesko_core_arrays.qubo_energy_spectrum": lambda: arrays.qubo_energy_spectrum(q, n),
        "vesko_core_arrays.qubo_energies": lambda: arrays.qubo_energies(q, n),
        "vesko_core_arrays.run_statevector": lambda: arrays.run_statevector(gates, 12),
        "vesko_core_arrays.simulate_qubo_runs": lambda: arrays.simulate_qubo_runs(*runs),
        "vesko_core_arrays.vrp_qubo_terms": lambda: arrays.vrp_qubo_terms(dist24, 10.0, 1.0),
        "vesko_core_arrays.build_ecc_lookup_table": lambda: arrays.build_ecc_lookup_table(d5[0], d5[1]),
    }


# The functions, constructors and methods without a loop, which the gate leaves
# out: their count is the call's fixed cost, which every counted entry has too.
UNCOUNTED = {
    "apply_rabi_correction": "two floats",
    "StackelbergSolver": "three numbers",
    "IsingSimulator": "no arguments",
    "Variable": "two texts",
    "Interaction": "two texts and a float",
    "QuditSimulator": "two ints",
    "NeutralAtomCompiler": "no arguments",
    "PhotonicCompiler": "no arguments",
    "SampleCoefficient": "an int and a float",
}
