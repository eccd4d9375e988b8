"""How type checkers must see vesko_core, statement by statement.

tools/check_stub_typing.py type-checks this file: every statement without an ignore
comment must pass mypy --strict and pyright (strict), and every statement with one
must be rejected by both (mypy reads only its `# type: ignore[code]`, pyright only
its `# pyright: ignore[rule]`, and each reports an ignore comment it does not need).
tests/test_stub_usage.py runs the same statements against the module: the accepted
ones must succeed and the rejected ones must raise.
"""

import numpy as np
from typing_extensions import assert_type

import vesko_core
from vesko_core import analog, cutting, ecc, sim

# The submodules are attributes (importing them as modules fails: see imports.py).
assert_type(vesko_core.ecc.build_surface_code(3), ecc.SurfaceCodePatch)
assert_type(ecc.build_surface_code(), vesko_core.ecc.SurfaceCodePatch)

# Integers: anything with __index__ (numpy integers, bool), never a float or None.
patch = ecc.build_surface_code(np.int64(5))
ecc.build_surface_code(True)
ecc.build_surface_code(2.0)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
ecc.build_surface_code(None)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
assert_type(patch.distance, int)
assert_type(patch.z_stabilizers, list[list[int]])
patch.distance = 3  # type: ignore[misc]  # pyright: ignore[reportAttributeAccessIssue]

# Floats: anything float() takes, never a str.
assert_type(vesko_core.apply_rabi_correction(np.float64(10.0), np.float32(0.25)), float)
assert_type(vesko_core.apply_rabi_correction(10, 0), float)
vesko_core.apply_rabi_correction("10", 0.0)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]

# QUBO term lists: tuples of ((i, j), w), numpy scalars included; a dict is refused.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
bits, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 2)
assert_type(bits, list[int])
assert_type(energy, float)
assert_type(levels, list[float])
vesko_core.qubo_energy_spectrum([((np.int64(0), np.uint8(1)), np.float64(0.5))], np.int64(2))
assert_type(vesko_core.qubo_criticality(qubo, 2), list[tuple[int, float]])
vesko_core.qubo_energy_spectrum({(0, 1): 1.0}, 2)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
vesko_core.qubo_energy_spectrum(list({(0, 1): 1.0}.items()), 2)
vesko_core.qubo_energy_spectrum([[(0, 1), 1.0]], 2)  # type: ignore[list-item]  # pyright: ignore[reportArgumentType]

# Numeric sequences: lists, tuples, ranges, bytes and numpy arrays.
floats = np.array([1.0, 2.0, 3.0])
assert_type(vesko_core.apply_detuning_correction(floats, [(np.int64(1), 0.5)]), list[float])
vesko_core.apply_detuning_correction((1.0, 2), [])
vesko_core.apply_detuning_correction({1.0, 2.0}, [])  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
runs, energies = vesko_core.simulate_qubo_runs(qubo, bytes([1, 0]), 3, 0.2, np.uint64(7))
assert_type(runs, list[list[int]])
vesko_core.simulate_qubo_runs(qubo, np.array([1, 0], dtype=np.uint8), 3, 0.2, 7)
vesko_core.simulate_qubo_runs(qubo, range(2), 3, 0.2, 7)
vesko_core.simulate_qubo_runs(qubo, ["1", "0"], 3, 0.2, 7)  # type: ignore[list-item]  # pyright: ignore[reportArgumentType]
failure = vesko_core.logical_failure_probability(9, np.array(patch.z_stabilizers[:1]), np.arange(3), 0.01)
assert_type(failure, float)
assert_type(vesko_core.vrp_qubo_terms(np.zeros((3, 3)), 1.0, 0.5), dict[tuple[str, str], float])
vesko_core.run_statevector([("h", np.array([0]), np.array([])), ("cx", [0, 1], [])], 2)
score = vesko_core.StackelbergSolver(0.9, 10, 0.5).solve(floats, floats, floats, [0.0] * 3, 1.0)[1]
assert_type(score, vesko_core.EquilibriumScore)
vesko_core.StackelbergSolver(0.9, 10.5, 0.5)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]

# Classes of the submodules: constructors, read-write and read-only attributes.
graph = sim.LogicalGraph([sim.Variable("a", "spin")], [sim.Interaction("a", "a", np.float64(2.0))])
graph.variables = [sim.Variable("b", "spin")]
graph.interactions[0].weight = np.int64(1)
assert_type(graph.interactions[0].weight, float)
graph.variables = ["b"]  # type: ignore[list-item]  # pyright: ignore[reportAttributeAccessIssue]
assert_type(sim.IsingSimulator().solve_exact(graph), list[int])
sim.IsingSimulator().solve_exact([sim.Variable("a", "spin")])  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)
controls = analog.NeutralAtomCompiler().generate_rydberg_controls(graph, coords)
analog.NeutralAtomCompiler().generate_rydberg_controls(graph, [(0.0, 0.0)])  # type: ignore[list-item]  # pyright: ignore[reportArgumentType]
assert_type(controls.atom_positions[0].x, float)
gbs = analog.PhotonicGBSParameters(np.eye(2), np.zeros(2))
assert_type(gbs.adjacency_matrix, list[list[float]])
record = cutting.SubcircuitSampleCounts(0, "A", {"0": 3}, 3)
coefficient = cutting.SampleCoefficient(np.int64(0), 1.0)
assert_type(cutting.reconstruct_expectation([record], [coefficient], ["A"]), float)
record.shots = 4  # type: ignore[misc]  # pyright: ignore[reportAttributeAccessIssue]
assignments = ecc.select_patches(vesko_core.qubo_criticality(qubo, 2), 20, 3)
assert_type(ecc.remap_circuit([("cx", [0, 1]), ("h", np.array([1]))], assignments), list[tuple[str, list[int]]])


class Derived(sim.Variable):  # type: ignore[misc]  # pyright: ignore[reportGeneralTypeIssues]
    pass

