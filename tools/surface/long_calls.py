"""Calls that run for seconds, as (setup, call) source lines for a child process
that has imported vesko_core as `v` and vesko_core_arrays as `a`: the cases of
the interrupt tests and of benchmarks/bench_interrupt.py. Every function and
method of the modules has either a long call here or, in BOUNDED_CALLS, the
reason none of its calls runs for long; gaps() names what has neither, and the
test suite runs it (tests/test_tool_tables.py)."""

from . import functions_and_methods

TABLE = "tools/surface/long_calls.py"

# Every call below runs for several seconds uninterrupted (most of them far
# longer on a loaded machine); the tests stop each a quarter of a second in,
# the benchmark half a second in.
TERMS = "terms = [((k % 20, (k * 7 + 3) % 20), 1.0 + k % 13) for k in range(40000)]"
LONG_CALLS = {
    "stoer_wagner_bisect": (
        "edges = [(k, (k + 1) % 2000, 1.0) for k in range(2000)]",
        "v.stoer_wagner_bisect(edges, 2000)",
    ),
    "run_statevector": (
        "gates = [('h', [k % 24], []) for k in range(400)]",
        "v.run_statevector(gates, 24)",
    ),
    # Energies on the thread pool.
    "simulate_qubo_runs": (TERMS, "v.simulate_qubo_runs(terms, [0, 1] * 10, 400_000, 0.1, 1)"),
    # Mostly the building of a million result rows.
    "build_ecc_lookup_table": ("", "v.build_ecc_lookup_table(26, [[k, k + 1] for k in range(20)])"),
    # 2**26 syndromes to fill, then 2**26 patterns to sum.
    "logical_failure_probability": ("", "v.logical_failure_probability(26, [[k, k + 1] for k in range(25)] + [[25]], "
                                        "[0], 0.01)"),
    "qubo_energy_spectrum": (TERMS, "v.qubo_energy_spectrum(terms, 20)"),
    "exact_ising_norm": (TERMS, "v.exact_ising_norm([(0, 1.0)], terms, 20)"),
    "IsingSimulator.solve_exact": (
        "names = [f'v{k}' for k in range(20)]\n"
        "graph = v.sim.LogicalGraph([v.sim.Variable(name, 'spin') for name in names],\n"
        "    [v.sim.Interaction(names[k % 20], names[(k * 7 + 3) % 20], 1.0 + k % 13) for k in range(20000)])",
        "v.sim.IsingSimulator().solve_exact(graph)",
    ),
    "vrp_qubo_terms": (
        "dist = [[float(abs(i - j)) for j in range(110)] for i in range(110)]",
        "v.vrp_qubo_terms(dist, 1.0, 1.0)",
    ),
    # Every coefficient looks up a record for each of a thousand labels, first in
    # the up-front check, then on the thread pool.
    "cutting.reconstruct_expectation": (
        "labels = [f'L{k}' for k in range(1000)]\n"
        "counts = [v.cutting.SubcircuitSampleCounts(0, label, {'01': 3}, 10) for label in labels]\n"
        "coefficients = [v.cutting.SampleCoefficient(0, 0.5)] * 50000",
        "v.cutting.reconstruct_expectation(counts, coefficients, labels)",
    ),
    # The array module (imported as `a`): the same kernels, writing into numpy's
    # storage.
    "vesko_core_arrays.run_statevector": ("gates = [('h', [k % 24], []) for k in range(400)]",
                                          "a.run_statevector(gates, 24)"),
    "vesko_core_arrays.simulate_qubo_runs": (TERMS, "a.simulate_qubo_runs(terms, [0, 1] * 10, 400_000, 0.1, 1)"),
    "vesko_core_arrays.qubo_energy_spectrum": (TERMS, "a.qubo_energy_spectrum(terms, 20)"),
    "vesko_core_arrays.qubo_energies": (TERMS, "a.qubo_energies(terms, 20)"),
}

# Why no call of these runs for long. "As converting its arguments": the work
# is one pass (or a sort) over what the call converted, which takes as long;
# argument conversion does not poll. "Its result's memory": the time grows with
# the result alone, about a second per few hundred megabytes of it, so a call of
# seconds needs gigabytes, more than the suite can ask for.
ONE_PASS = "one pass over its arguments, as long as converting them"
BOUNDED_CALLS = {
    "apply_detuning_correction": ONE_PASS,
    "apply_coupling_correction": ONE_PASS,
    "apply_rabi_correction": "two floats",
    "qubo_criticality": "a pass over the terms, then a sort of the n_vars sums that does not poll: a second at "
                        "three million variables, the polled building of a 460 MB result included; seconds only "
                        "with gigabytes",
    "ecc.build_surface_code": "one pass over the d x d patch that does not poll, and no Python result to build: "
                              "seconds only with a patch of gigabytes (32 bytes a data qubit)",
    "ecc.select_patches": "a sort of its ranked list, as long as converting it",
    "ecc.remap_circuit": ONE_PASS,
    "StackelbergSolver.solve": "one pass over the run history, as long as converting it",
    "QuditSimulator.simulate": "num_sites zeros, almost all of the time in building the list, which polls",
    "NeutralAtomCompiler.map_to_spatial_geometry": "one position per variable of the graph it converted",
    "NeutralAtomCompiler.generate_rydberg_controls": "a fixed schedule and one copy of the positions it converted",
    "PhotonicCompiler.build_arrazola_bromley_encoding": "an n x n matrix for n variables, almost all of the time "
                                                        "in building the result, which polls; seconds only with "
                                                        "gigabytes",
    "vesko_core_arrays.build_ecc_lookup_table": "its size limits keep it under a quarter of a second (26 data "
                                                "qubits, 20 stabilizers: 0.2 s), without the Python rows",
    "vesko_core_arrays.vrp_qubo_terms": "its result's memory: 0.7 s for the 420 MB of 260 nodes, without the "
                                        "Python dict",
}


def gaps():
    """What the two tables lack for the built modules, and rows for what they do
    not have; empty when they agree."""
    entries = functions_and_methods()
    found = [f"{entry}: no long call in {TABLE} LONG_CALLS, nor the reason it never runs for long in "
             f"BOUNDED_CALLS" for entry in entries if entry not in LONG_CALLS and entry not in BOUNDED_CALLS]
    found += [f"{entry}: both a long call and a reason it never runs for long in {TABLE}"
              for entry in entries if entry in LONG_CALLS and entry in BOUNDED_CALLS]
    found += [f"{entry} in {TABLE}, which the modules do not have"
              for entry in [*LONG_CALLS, *BOUNDED_CALLS] if entry not in entries]
    return found
