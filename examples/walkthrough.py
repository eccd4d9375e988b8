"""A walk through vesko_core in the order a researcher uses it: encode a problem and
solve it exactly, simulate noisy runs and tune the chain strength, rank and protect the
critical variables, compile for analog hardware, and reconstruct a cut circuit."""

import vesko_core
from vesko_core import cutting, ecc, sim  # submodules are attributes of the module


def section(title):
    print(f"\n== {title}")


section("1. Encode and solve exactly")
# A small QUBO: ((i, j), w) terms; i == j is a linear term.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((2, 2), -1.0), ((0, 1), 2.0), ((1, 2), 2.0)]
best, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 3)
print(f"exact optimum {best} with energy {energy}; energy levels {levels}")

# Routing: a depot and two customers (the depot-augmented distance matrix, not
# symmetric: the road from customer 2 back to the depot is long). Build the tour
# QUBO over x_{node}_{position}, index its names and solve it exactly.
dist = [
    [0.0, 2.0, 9.0],
    [9.0, 0.0, 3.0],
    [4.0, 9.0, 0.0],
]
terms = vesko_core.vrp_qubo_terms(dist, penalty_a=20.0, penalty_b=1.0)
names = sorted({name for pair in terms for name in pair})
index = {name: k for k, name in enumerate(names)}
qubo = [((index[a], index[b]), weight) for (a, b), weight in terms.items()]
bits, energy, _ = vesko_core.qubo_energy_spectrum(qubo, len(names))
chosen = [names[k] for k, bit in enumerate(bits) if bit]
# x_{i}_{t} = 1 puts node i at tour position t.
tour = [node for _, node in sorted((int(t), int(i)) for _, i, t in (name.split("_") for name in chosen))]
tour = tour[tour.index(0):] + tour[:tour.index(0)]  # the cycle read from the depot
length = sum(dist[tour[k]][tour[(k + 1) % len(tour)]] for k in range(len(tour)))
print(f"tour QUBO with {len(terms)} terms over {len(names)} variables; best tour "
      f"{' -> '.join(map(str, tour + tour[:1]))} (length {length}, energy {energy})")

# The same trade-off as a named-variable Ising model, solved exhaustively.

graph = sim.LogicalGraph(
    [sim.Variable(name, "spin") for name in ("site_a", "site_b", "helper")],
    [sim.Interaction("site_a", "site_b", 1.0), sim.Interaction("site_b", "helper", -0.8),
     sim.Interaction("helper", "helper", 0.3)],
)
print("exact Ising ground state:", dict(zip([v.name for v in graph.variables],
                                            sim.IsingSimulator().solve_exact(graph))))
# How far a calibration error of 5% on every coupling can move any energy.
errors = [((0, 1), 0.05 * 1.0), ((1, 2), 0.05 * -0.8)]
print("worst-case energy shift of a 5% coupling error:", vesko_core.exact_ising_norm([(2, 0.015)], errors, 3))

section("2. Noisy runs and the Stackelberg chain-strength loop")
# The co-design loop: tune the chain strength of an encoding against noisy runs.
#
# Problem: pick exactly one of four facilities (a one-hot "chain" over x0..x3)
# with opening costs, plus a pairwise saving that favours x2 with the helper x4.
# The one-hot constraint is the penalty A * (x0 + x1 + x2 + x3 - 1)^2, A being the
# chain strength the Stackelberg solver tunes. In this toy device a stronger chain
# is read out with fewer flips: noise = 0.12 / (1 + 2A).
costs = [1.0, 0.6, 0.9, 1.3]
N_VARS = 5


def encode(chain_strength):
    terms = [((k, k), c - chain_strength) for k, c in enumerate(costs)]  # A(x^2 - 2x) = -A x
    terms += [((a, b), 2.0 * chain_strength) for a in range(4) for b in range(a + 1, 4)]
    terms += [((2, 4), -1.2), ((4, 4), 0.5)]
    return terms


solver = vesko_core.StackelbergSolver(target_kappa=0.6, max_iterations=8, learning_rate=0.8)
history = {"confidences": [], "best": [], "second": [], "breaks": []}
strength = 0.3
print("400 noisy runs per iteration")
print(" it  strength  noise   optimum          E_best  E_second  reached  broken -> next     score")
for iteration in range(solver.max_iterations):
    qubo = encode(strength)
    best, best_energy, levels = vesko_core.qubo_energy_spectrum(qubo, N_VARS)
    second = levels[1] if len(levels) > 1 else levels[0]
    noise = 0.12 / (1.0 + 2.0 * strength)
    assignments, energies = vesko_core.simulate_qubo_runs(qubo, best, 400, noise, seed=iteration)
    reached = sum(abs(e - best_energy) < 1e-9 for e in energies) / len(energies)
    broken = sum(sum(a[:4]) != 1 for a in assignments) / len(assignments)
    history["confidences"].append(reached)
    history["best"].append(best_energy)
    history["second"].append(second)
    history["breaks"].append(broken)
    next_strength, score = solver.solve(
        history["confidences"], history["best"], history["second"], history["breaks"], strength
    )
    print(f" {iteration:2d}  {strength:8.4f}  {noise:.4f}  {str(best):15s} {best_energy:7.4f}  {second:8.4f}"
          f"  {reached:7.2%}  {broken:6.2%} -> {next_strength:7.4f}  {score!r}")
    if next_strength == strength:
        print(f"     converged: best kappa {score.kappa:.4f} reached the target {solver.target_kappa}")
        break
    strength = next_strength

section("3. Rank the variables and protect the critical ones")
ranking = vesko_core.qubo_criticality(encode(strength), N_VARS)
print("criticality ranking (variable, sum of |w|):", [(k, round(w, 4)) for k, w in ranking])
print("protect first:", [k for k, _ in ranking[:2]])

# Protect the most critical variables with surface-code patches within a qubit budget.
assignments = ecc.select_patches(ranking, physical_qubit_budget=20, distance=3)
for assignment in assignments:
    print(f"  {assignment}")
# Gates on protected variables now address their patch's first physical qubit.
print("gates on physical qubits:", ecc.remap_circuit([("h", [2]), ("cx", [2, 1])], assignments))

# The logical failure rate of the chosen patch, exact over all its error patterns.
patch = ecc.build_surface_code(assignments[0].distance)
n_data = len(patch.data_qubits)
for p in (0.001, 0.01, 0.05, 0.1):
    rate = vesko_core.logical_failure_probability(n_data, patch.z_stabilizers, patch.logical_z, p)
    print(f"  {patch}: physical error rate {p} -> logical failure rate {rate:.3e}")

section("4. Compile for analog hardware")
# Compile for analog hardware: the same problem as a named-variable Ising graph.
from vesko_core import analog  # noqa: E402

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

section("5. Gate-level simulation and circuit cutting")
# A Bell pair on a statevector: amplitude index k has qubit q at bit (k >> q) & 1.
bell = vesko_core.run_statevector([("h", [0], []), ("cx", [0, 1], [])], 2)
print(f"Bell state amplitudes {bell}")

# Split a graph of two triangles joined by one light edge along its minimum cut.
edges = [(0, 1, 3.0), (1, 2, 3.0), (2, 0, 3.0), (3, 4, 3.0), (4, 5, 3.0), (5, 3, 3.0), (2, 3, 0.5)]
cut, side = vesko_core.stoer_wagner_bisect(edges, 6)
print(f"minimum cut {cut} separates {sorted(side)} from the rest")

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
