"""Calls that run for seconds, as (setup, call) source lines for a child process
that has imported vesko_core as `v` and vesko_core_arrays as `a`: the cases of
the interrupt tests and of benchmarks/bench_interrupt.py."""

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
    "qubo_energy_spectrum": (TERMS, "v.qubo_energy_spectrum(terms, 20)"),
    "exact_ising_norm": (TERMS, "v.exact_ising_norm([(0, 1.0)], terms, 20)"),
    "solve_exact": (
        "names = [f'v{k}' for k in range(20)]\n"
        "graph = v.sim.LogicalGraph([v.sim.Variable(name, 'spin') for name in names],\n"
        "    [v.sim.Interaction(names[k % 20], names[(k * 7 + 3) % 20], 1.0 + k % 13) for k in range(20000)])",
        "v.sim.IsingSimulator().solve_exact(graph)",
    ),
    "vrp_qubo_terms": (
        "dist = [[float(abs(i - j)) for j in range(110)] for i in range(110)]",
        "v.vrp_qubo_terms(dist, 1.0, 1.0)",
    ),
    # The array module (imported as `a`): the same kernels, writing into numpy's
    # storage. Its lookup table and tour QUBO are not among them: without the
    # Python objects, the largest take a fraction of a second.
    "vesko_core_arrays.run_statevector": ("gates = [('h', [k % 24], []) for k in range(400)]",
                                          "a.run_statevector(gates, 24)"),
    "vesko_core_arrays.simulate_qubo_runs": (TERMS, "a.simulate_qubo_runs(terms, [0, 1] * 10, 400_000, 0.1, 1)"),
    "vesko_core_arrays.qubo_energy_spectrum": (TERMS, "a.qubo_energy_spectrum(terms, 20)"),
    "vesko_core_arrays.qubo_energies": (TERMS, "a.qubo_energies(terms, 20)"),
}
