"""A walk through vesko_core in the order a researcher uses it."""

import vesko_core

# A small QUBO: ((i, j), w) terms; i == j is a linear term.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((2, 2), -1.0), ((0, 1), 2.0), ((1, 2), 2.0)]
best, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 3)
print(f"exact optimum {best} with energy {energy}; energy levels {levels}")

# A Bell pair on a statevector: amplitude index k has qubit q at bit (k >> q) & 1.
bell = vesko_core.run_statevector([("h", [0], []), ("cx", [0, 1], [])], 2)
print(f"Bell state amplitudes {bell}")

# Split a graph of two triangles joined by one light edge along its minimum cut.
edges = [(0, 1, 3.0), (1, 2, 3.0), (2, 0, 3.0), (3, 4, 3.0), (4, 5, 3.0), (5, 3, 3.0), (2, 3, 0.5)]
cut, side = vesko_core.stoer_wagner_bisect(edges, 6)
print(f"minimum cut {cut} separates {sorted(side)} from the rest")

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
