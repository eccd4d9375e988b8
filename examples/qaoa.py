"""QAOA for MaxCut with a parametric circuit: built once, then a whole grid of angles
in one call, and a depth-2 optimisation with scipy's COBYLA.

The cost function is a QUBO (minimising it maximises the cut), so its energy on every
basis state comes from vesko_core_arrays.qubo_energies once, in the amplitudes' index
order (variable k is qubit k). The circuit holds each cost layer as one "diagonal"
instruction over those energies, exp(-2i gamma E), and each mixer as rx(2 beta) on every
qubit; its angles are Parameters, so a new (gamma, beta) needs no new gate list:

    circuit.expectations(thetas, energies)   # one expected energy per row of thetas

    python examples/qaoa.py          # 12 nodes: a 20 x 20 grid, then depth 2 with COBYLA
"""

import numpy as np

import vesko_core_arrays
from vesko_core_arrays import Parameter, ParametricCircuit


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


def qaoa_circuit(edges, n, depth=1):
    """Hadamards, then `depth` layers of exp(-2i gamma_l E) (up to a global phase, the
    cx, rz(2 gamma w), cx of every edge) and rx(2 beta_l) on every qubit; theta =
    (gamma_1, beta_1, gamma_2, beta_2, ...). Returns the circuit and E."""
    energies = vesko_core_arrays.qubo_energies(maxcut_qubo(edges), n)
    gates = [("h", [q], []) for q in range(n)]
    for layer in range(depth):
        gamma, beta = Parameter(2 * layer, scale=2.0), Parameter(2 * layer + 1, scale=2.0)
        gates.append(("diagonal", [], [gamma]))
        gates += [("rx", [q], [beta]) for q in range(n)]
    return ParametricCircuit(gates, n, diagonal=energies), energies


def expected_cuts(edges, n, gammas, betas):
    """The expected cut at every (gamma, beta) of the grid, in one call."""
    circuit, energies = qaoa_circuit(edges, n)
    thetas = np.array([(gamma, beta) for gamma in gammas for beta in betas])
    cuts = -circuit.expectations(thetas, energies).reshape(len(gammas), len(betas))
    return cuts, -energies.min()


def optimise(edges, n, start, depth=2):
    """COBYLA on the expected cut of a depth-`depth` circuit from the angles `start`;
    returns the angles found and their expected cut."""
    from scipy.optimize import minimize

    circuit, energies = qaoa_circuit(edges, n, depth)
    result = minimize(lambda theta: circuit.expectations([theta], energies)[0], start, method="COBYLA",
                      options={"rhobeg": 0.2, "maxiter": 300})
    return result.x, -result.fun


def main(n=12, points=20):
    edges = ladder_graph(n)
    gammas = np.linspace(0.0, np.pi, points)
    betas = np.linspace(0.0, np.pi / 2, points)
    cuts, max_cut = expected_cuts(edges, n, gammas, betas)
    a, b = np.unravel_index(np.argmax(cuts), cuts.shape)
    print(f"{n} nodes, {len(edges)} edges, a {points} x {points} grid in one call")
    print(f"best angles: gamma = {gammas[a]:.4f}, beta = {betas[b]:.4f}")
    print(f"expected cut {cuts[a, b]:.4f} of the maximum {max_cut:.4f} (ratio {cuts[a, b] / max_cut:.4f})")
    # Depth 2 from the best grid point, its layers started alike.
    angles, cut = optimise(edges, n, [gammas[a], betas[b]] * 2)
    print(f"depth 2 with COBYLA: expected cut {cut:.4f} (ratio {cut / max_cut:.4f})")


if __name__ == "__main__":
    main()
