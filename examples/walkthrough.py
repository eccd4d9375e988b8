"""A walk through vesko_core in the order a researcher uses it."""

import vesko_core

# A small QUBO: ((i, j), w) terms; i == j is a linear term.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((2, 2), -1.0), ((0, 1), 2.0), ((1, 2), 2.0)]
best, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 3)
print(f"exact optimum {best} with energy {energy}; energy levels {levels}")
