"""Times each result made of many containers with the cyclic collector enabled and
disabled, side by side in one run, and prints the ratio. Building such a result
must not trigger collections: the target is at most 1.2x on every line.

Run: PYTHONPATH=build:python python3 benchmarks/bench_gc.py
"""

import gc
import os
import sys

import vesko_core

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _timing import best_of, ms  # noqa: E402

sim, analog, ecc = vesko_core.sim, vesko_core.analog, vesko_core.ecc


def cases():
    qubo20 = [((i, j), 0.5) for i in range(20) for j in range(i, 20)]
    yield "simulate_qubo_runs 2,000,000 runs x 20 vars", 3, (
        lambda: vesko_core.simulate_qubo_runs(qubo20, [0, 1] * 10, 2_000_000, 0.1, 7))
    dist = [[float(abs(i - j)) for j in range(50)] for i in range(50)]
    yield "vrp_qubo_terms n = 50 (dict of tuples)", 5, lambda: vesko_core.vrp_qubo_terms(dist, 10.0, 1.0)
    # 18 single-qubit stabilizers on 20 data qubits: 2^18 rows of two lists.
    stabilizers = [[k] for k in range(18)]
    yield "build_ecc_lookup_table 2^18 rows", 5, lambda: vesko_core.build_ecc_lookup_table(20, stabilizers)
    patch = ecc.build_surface_code(1001)
    yield "SurfaceCodePatch(1001).z_stabilizers", 5, lambda: patch.z_stabilizers
    yield "qubo_criticality 2,000,000 pairs", 3, lambda: vesko_core.qubo_criticality([((0, 1), 1.0)], 2_000_000)
    circuit = [("cx", [k % 50, (k + 1) % 50]) for k in range(500_000)]
    assignments = ecc.select_patches([(k, 1.0) for k in range(50)], 10**9, 3)
    yield "remap_circuit 500,000 gates", 3, lambda: ecc.remap_circuit(circuit, assignments)
    yield "run_statevector 20 qubits (list of pairs)", 3, (
        lambda: vesko_core.run_statevector([("h", [q], []) for q in range(20)], 20))
    graph = sim.LogicalGraph([sim.Variable(f"v{k}", "binary") for k in range(1000)], [])
    parameters = analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph)
    yield "PhotonicGBSParameters(1000 modes).adjacency_matrix", 5, lambda: parameters.adjacency_matrix


def main():
    was_enabled = gc.isenabled()
    print(f"{'result':52} {'enabled':>12} {'disabled':>12}  ratio")
    try:
        for name, repeats, call in cases():
            # Alternated, so that a change in the machine's load hits both columns.
            enabled = disabled = float("inf")
            for _ in range(repeats):
                gc.enable()
                enabled = min(enabled, best_of(call, 1))
                gc.disable()
                disabled = min(disabled, best_of(call, 1))
            print(f"{name:52} {ms(enabled):>12} {ms(disabled):>12}  {enabled / disabled:5.2f}x")
    finally:
        if was_enabled:
            gc.enable()


if __name__ == "__main__":
    main()
