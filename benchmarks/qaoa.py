"""The QAOA loop of the harness: depth-1 MaxCut on a random 3-regular graph, the
expectation of the cut computed with numpy from the amplitudes each simulator
returns, over a grid of angles, the whole loop timed.

Every simulator builds its own circuit for each angle pair (ours: the gate list),
with the same gates: h on every qubit, cx-rz-cx per edge for exp(-i gamma Z Z),
rx(2 beta) on every qubit. The cut value of every basis state (the MaxCut
diagonal) is computed once per graph with numpy, outside the timed loop, and
shared by all. The expectation is sum_k |a_k|^2 cut_k, one numpy dot product over
the amplitudes' interleaved (real, imag) doubles, the same for every simulator.

Our variants: `vesko_core` (the contract's list of tuples, turned into numpy by the
fastest conversion below) and, when the module imports, `vesko_core_arrays`, whose
run_statevector returns a complex128 array.
"""

import array
import importlib
import itertools
import math
import random

import numpy as np
import vesko_core

from _measures import Calls

GRAPH_SEED = 7


def random_regular_graph(n, degree=3, seed=GRAPH_SEED):
    """A random simple `degree`-regular graph on n nodes (the pairing model: stubs
    paired at random, drawn again until no loop or double edge), edges as (i, j), i < j."""
    if n * degree % 2 or n <= degree:
        raise ValueError(f"no simple {degree}-regular graph on {n} nodes")
    rng = random.Random(seed * 1000 + n)
    while True:
        stubs = [node for node in range(n) for _ in range(degree)]
        rng.shuffle(stubs)
        edges = {tuple(sorted(pair)) for pair in zip(stubs[::2], stubs[1::2])}
        if len(edges) == n * degree // 2 and all(i != j for i, j in edges):
            return sorted(edges)


def cut_values(edges, n):
    """The cut of every basis state k (node q on side (k >> q) & 1), as float64."""
    k = np.arange(1 << n, dtype=np.int64)
    cut = np.zeros(1 << n)
    for i, j in edges:
        cut += ((k >> i) ^ (k >> j)) & 1
    return cut


def angle_grid(points):
    """`points` x `points` angle pairs: gamma over [0, pi), beta over [0, pi/2)."""
    gammas = [math.pi * a / points for a in range(points)]
    betas = [0.5 * math.pi * b / points for b in range(points)]
    return [(gamma, beta) for gamma in gammas for beta in betas]


def gate_list(n, edges, gamma, beta):
    gates = [("h", [q], []) for q in range(n)]
    for i, j in edges:
        gates += [("cx", [i, j], []), ("rz", [j], [2.0 * gamma]), ("cx", [i, j], [])]
    return gates + [("rx", [q], [2.0 * beta]) for q in range(n)]


def qulacs_circuit(qulacs, n, edges, gamma, beta):
    circuit = qulacs.QuantumCircuit(n)
    for q in range(n):
        circuit.add_H_gate(q)
    for i, j in edges:
        circuit.add_CNOT_gate(i, j)
        circuit.add_RZ_gate(j, -2.0 * gamma)  # qulacs' rotations turn the other way
        circuit.add_CNOT_gate(i, j)
    for q in range(n):
        circuit.add_RX_gate(q, -2.0 * beta)
    return circuit


def qiskit_circuit(qiskit, n, edges, gamma, beta):
    circuit = qiskit.QuantumCircuit(n)
    for q in range(n):
        circuit.h(q)
    for i, j in edges:
        circuit.cx(i, j)
        circuit.rz(2.0 * gamma, j)
        circuit.cx(i, j)
    for q in range(n):
        circuit.rx(2.0 * beta, q)
    circuit.save_statevector()
    return circuit


# Ways to turn our result, a list of (real, imag) tuples, into numpy doubles in
# amplitude order (real, imag interleaved; .view(np.complex128) makes complex
# amplitudes of it without a copy). The conversion case times them all.
CONVERSIONS = {
    "np.fromiter(itertools.chain.from_iterable(result), float, 2 * len(result))":
        lambda result: np.fromiter(itertools.chain.from_iterable(result), np.float64, 2 * len(result)),
    "np.array(result)": lambda result: np.array(result),
    "np.array(result, dtype=float)": lambda result: np.array(result, dtype=np.float64),
    "np.fromiter(result, np.dtype((float, 2)), len(result))":
        lambda result: np.fromiter(result, np.dtype((np.float64, 2)), len(result)),
    "np.frombuffer(array.array('d', itertools.chain.from_iterable(result)))":
        lambda result: np.frombuffer(array.array("d", itertools.chain.from_iterable(result))),
    "np.array([complex(re, im) for re, im in result])":
        lambda result: np.array([complex(re, im) for re, im in result]),
}
# The one the loop uses: the fastest on the machines measured so far (the
# conversion case of the results file shows them side by side).
FASTEST_CONVERSION = "np.fromiter(itertools.chain.from_iterable(result), float, 2 * len(result))"


def expectation(doubles, cut_twice):
    """sum_k |a_k|^2 cut_k from the interleaved (real, imag) doubles; `cut_twice` holds
    each cut value twice, once for each part."""
    return float(np.dot(doubles * doubles, cut_twice))


def arrays_module():
    """vesko_core_arrays when it imports, else the reason it does not."""
    try:
        return importlib.import_module("vesko_core_arrays"), None
    except Exception as error:  # a broken install is as good as a missing one
        return None, f"vesko_core_arrays does not import ({type(error).__name__}: {error})"


def point_runs(peers, n, edges, cut_twice):
    """name -> function of (gamma, beta) returning the expectation; our variants are
    named `vesko_core...`, the peers by their package. Also the reasons for any left out."""
    to_doubles = CONVERSIONS[FASTEST_CONVERSION]
    runs = {"vesko_core": lambda gamma, beta: expectation(
        to_doubles(vesko_core.run_statevector(gate_list(n, edges, gamma, beta), n)), cut_twice)}
    skipped = {}
    arrays, reason = arrays_module()
    if arrays is not None:
        runs["vesko_core_arrays"] = lambda gamma, beta: expectation(
            arrays.run_statevector(gate_list(n, edges, gamma, beta), n).view(np.float64), cut_twice)
    else:
        skipped["vesko_core_arrays"] = reason
    if "qulacs" in peers:
        qulacs = peers["qulacs"]
        state = qulacs.QuantumState(n)

        def with_qulacs(gamma, beta):
            state.set_zero_state()
            qulacs_circuit(qulacs, n, edges, gamma, beta).update_quantum_state(state)
            return expectation(state.get_vector().view(np.float64), cut_twice)

        runs["qulacs"] = with_qulacs
    if "qiskit-aer" in peers and "qiskit" in peers:
        simulator = peers["qiskit-aer"].AerSimulator(method="statevector", max_parallel_threads=1)

        def with_aer(gamma, beta):
            result = simulator.run(qiskit_circuit(peers["qiskit"], n, edges, gamma, beta)).result()
            return expectation(np.asarray(result.get_statevector()).view(np.float64), cut_twice)

        runs["qiskit-aer"] = with_aer
    return runs, skipped


# Grid points per side at each size: 20 x 20 where a loop takes well under a second,
# fewer above, so that every size has rounds enough for its spread.
GRID = {8: 20, 10: 20, 12: 20, 14: 10, 16: 6, 18: 4, 20: 3}


def loop_case(peers, n):
    edges = random_regular_graph(n)
    cut_twice = np.repeat(cut_values(edges, n), 2)
    grid = angle_grid(GRID.get(n, 3))
    runs, skipped = point_runs(peers, n, edges, cut_twice)
    # Every simulator must find the same expectation before any is timed.
    probe = (0.4, 0.3)
    expected = runs["vesko_core"](*probe)
    agreement = max(abs(run(*probe) - expected) for run in runs.values())
    if agreement > 1e-9 * max(1.0, abs(expected)):
        raise AssertionError(f"QAOA at {n} qubits: the simulators disagree by {agreement}")

    def whole_loop(run):
        return lambda: [run(gamma, beta) for gamma, beta in grid]

    ours = whole_loop(runs.pop("vesko_core"))
    variants = {name: whole_loop(runs.pop(name)) for name in list(runs) if name.startswith("vesko_core")}
    extra = {"graph": {"nodes": n, "edges": len(edges), "degree": 3, "seed": GRAPH_SEED},
                   "grid": [GRID.get(n, 3)] * 2, "points": len(grid), "gates": len(gate_list(n, edges, 0, 0)),
                   "agreement": agreement, "conversion": FASTEST_CONVERSION, "skipped_variants": skipped}
    return Calls(ours, {name: whole_loop(run) for name, run in runs.items()}, variants=variants, extra=extra)


def conversion_case(peers, n):
    """Every conversion of our result (the QAOA circuit's amplitudes at n qubits) into
    numpy, side by side with the call that made it."""
    edges = random_regular_graph(n)
    gates = gate_list(n, edges, 0.4, 0.3)
    result = vesko_core.run_statevector(gates, n)
    conversions = {name: (lambda convert=convert: convert(result)) for name, convert in CONVERSIONS.items()}
    return Calls(lambda: vesko_core.run_statevector(gates, n), conversions)
