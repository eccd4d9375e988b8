"""Depth-1 QAOA for MaxCut with numpy results: the inner loop over a grid of angles.

The cost function is a QUBO (minimising it maximises the cut), so its energy on every
basis state comes from vesko_core_arrays.qubo_energies once, in the amplitudes' index
order (variable k is qubit k). Each grid point is then one statevector run, whose
amplitudes arrive as a complex128 array, and one dot product:

    expected energy = numpy.abs(psi) ** 2 @ energies

    python examples/qaoa.py          # 12 nodes, a 20 x 20 grid
"""

import numpy as np

import vesko_core_arrays


def ladder_graph(n):
    """A 3-regular graph on an even number of nodes: a ring, each node also joined to
    the node opposite it, with weights in (0.5, 1.5] from a fixed seed."""
    rng = np.random.default_rng(7)
    pairs = [(k, (k + 1) % n) for k in range(n)] + [(k, k + n // 2) for k in range(n // 2)]
    return [(u, v, float(w)) for (u, v), w in zip(pairs, 1.5 - rng.random(len(pairs)))]


def maxcut_qubo(edges):
    """QUBO terms whose energy is minus the weight of the cut: an edge (u, v, w) adds
    w * (2 x_u x_v - x_u - x_v)."""
    qubo = []
    for u, v, w in edges:
        qubo += [((u, u), -w), ((v, v), -w), ((u, v), 2.0 * w)]
    return qubo


def qaoa_gates(edges, n, gamma, beta):
    """Hadamards, exp(-i gamma w Z_u Z_v) per edge (cx, rz(2 gamma w), cx), rx(2 beta) mixer."""
    gates = [("h", [q], []) for q in range(n)]
    for u, v, w in edges:
        gates += [("cx", [u, v], []), ("rz", [v], [2.0 * gamma * w]), ("cx", [u, v], [])]
    gates += [("rx", [q], [2.0 * beta]) for q in range(n)]
    return gates


def expected_cuts(edges, n, gammas, betas):
    """The expected cut at every (gamma, beta) of the grid."""
    energies = vesko_core_arrays.qubo_energies(maxcut_qubo(edges), n)
    cuts = np.empty((len(gammas), len(betas)))
    for a, gamma in enumerate(gammas):
        for b, beta in enumerate(betas):
            psi = vesko_core_arrays.run_statevector(qaoa_gates(edges, n, gamma, beta), n)
            cuts[a, b] = -(np.abs(psi) ** 2 @ energies)
    return cuts, -energies.min()


def main(n=12, points=20):
    edges = ladder_graph(n)
    gammas = np.linspace(0.0, np.pi, points)
    betas = np.linspace(0.0, np.pi / 2, points)
    cuts, max_cut = expected_cuts(edges, n, gammas, betas)
    a, b = np.unravel_index(np.argmax(cuts), cuts.shape)
    print(f"{n} nodes, {len(edges)} edges, a {points} x {points} grid")
    print(f"best angles: gamma = {gammas[a]:.4f}, beta = {betas[b]:.4f}")
    print(f"expected cut {cuts[a, b]:.4f} of the maximum {max_cut:.4f} (ratio {cuts[a, b] / max_cut:.4f})")


if __name__ == "__main__":
    main()
