"""The QAOA sweep of the harness: depth-1 MaxCut on the QAOA loop's random
3-regular graph, the expected cut at every point of a grid of angles, all points
in one call of ParametricCircuit.expectations.

Ours: Hadamards, the cost layer as one "diagonal" instruction over the cut of
every basis state, an rx(2 beta) mixer; built once, the grid's (gamma, beta) rows
in one batch on every core. The peer is qulacs at its best: a
ParametricQuantumCircuit built once (each edge one parametric ZZ Pauli rotation,
the rx mixer parametric), its parameters set per point, the expectation with
numpy, run in a process of its own on one thread (OMP_NUM_THREADS=1) and in
another on every core (qulacs parallelises a gate only above its own threshold of
qubits). Both give the same expectations (checked before timing, to 1e-9).

The variants split our time per point: without the mixer, without the cost layer,
and with neither (what remains is the copy of the shared prefix, the sum and the
call's own cost).
"""

import os

import numpy as np

import qaoa
from _measures import Calls
from peer_process import PeerProcess

# Grid points per side at each size.
GRID = {8: 20, 12: 20, 16: 10, 20: 3}


def problem(n):
    """The graph, its cut values and the grid of (gamma, beta) rows."""
    edges = qaoa.random_regular_graph(n)
    points = GRID.get(n, 3)
    gammas = np.pi * np.arange(points) / points
    betas = 0.5 * np.pi * np.arange(points) / points
    thetas = np.array([(gamma, beta) for gamma in gammas for beta in betas])
    return edges, qaoa.cut_values(edges, n), thetas


def parametric_gates(arrays, n, cost=True, mixer=True):
    """exp(-i gamma C) as one diagonal instruction over the cut values C (that is
    exp(i gamma/2 sum Z_i Z_j) up to a global phase), then rx(2 beta) on every qubit.
    A layer left out leaves its Parameter to a cx on the basis state, which changes
    nothing (a two-qubit gate ignores its parameters) and, being constant, runs once
    per call: the circuit still takes (gamma, beta) rows."""
    gamma, beta = arrays.Parameter(0), arrays.Parameter(1, 2.0)
    unused = [p for p, kept in ((gamma, cost), (beta, mixer)) if not kept]
    gates = [("cx", [0, 1], unused)] if unused else []
    gates += [("h", [q], []) for q in range(n)]
    gates += [("diagonal", [], [gamma])] if cost else []
    gates += [("rx", [q], [beta]) for q in range(n)] if mixer else []
    return gates


def qulacs_sweep(n):
    """A function running the sweep with qulacs: the circuit built once, its
    parameters set per point (qulacs rotates the other way: exp(i theta/2 P))."""
    import qulacs

    edges, cut, thetas = problem(n)
    circuit = qulacs.ParametricQuantumCircuit(n)
    for q in range(n):
        circuit.add_H_gate(q)
    for i, j in edges:
        circuit.add_parametric_multi_Pauli_rotation_gate([i, j], [3, 3], 0.0)
    for q in range(n):
        circuit.add_parametric_RX_gate(q, 0.0)
    state = qulacs.QuantumState(n)
    first_mixer = len(edges)

    def sweep():
        values = np.empty(len(thetas))
        for k, (gamma, beta) in enumerate(thetas):
            for e in range(first_mixer):
                circuit.set_parameter(e, gamma)
            for q in range(n):
                circuit.set_parameter(first_mixer + q, -2.0 * beta)
            state.set_zero_state()
            circuit.update_quantum_state(state)
            psi = state.get_vector()
            values[k] = np.dot(psi.real * psi.real + psi.imag * psi.imag, cut)
        return values

    return sweep


def sweep_case(peers, n):
    import vesko_core_arrays as arrays

    edges, cut, thetas = problem(n)

    def ours_of(**layers):
        circuit = arrays.ParametricCircuit(parametric_gates(arrays, n, **layers), n, cut)
        return lambda: circuit.expectations(thetas, cut)

    ours = ours_of()
    expected = ours()
    others, skipped = {}, {}
    if "qulacs" in peers:
        cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
        for name, threads in (("qulacs", 1), ("qulacs, all cores", cores)):
            others[name] = PeerProcess("sweep", "qulacs_sweep", [n], {"OMP_NUM_THREADS": str(threads)})
        reference = np.array(qulacs_sweep(n)())
        agreement = float(np.max(np.abs(reference - expected)))
        if agreement > 1e-9 * max(1.0, float(np.max(np.abs(expected)))):
            raise AssertionError(f"QAOA sweep at {n} qubits: ours and qulacs disagree by {agreement}")
        if abs(others["qulacs"]() - float(sum(reference))) > 1e-6 * max(1.0, abs(float(sum(reference)))):
            raise AssertionError("the qulacs child computes another sweep")
    else:
        skipped["qulacs"] = "not installed"
        agreement = None
    variants = {"without the mixer": ours_of(mixer=False), "without the cost layer": ours_of(cost=False),
                "with neither": ours_of(cost=False, mixer=False)}
    extra = {"graph": {"nodes": n, "edges": len(edges), "degree": 3, "seed": qaoa.GRAPH_SEED},
             "grid": [GRID.get(n, 3)] * 2, "points": len(thetas), "gates": len(parametric_gates(arrays, n)),
             "peer_gates": 2 * n + len(edges), "agreement": agreement, "skipped_variants": skipped}
    return Calls(ours, others, variants=variants, extra=extra)
