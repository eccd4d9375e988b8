"""A walk through vesko_core in the order a researcher uses it."""

import vesko_core

# A small QUBO: ((i, j), w) terms; i == j is a linear term.
qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((2, 2), -1.0), ((0, 1), 2.0), ((1, 2), 2.0)]
best, energy, levels = vesko_core.qubo_energy_spectrum(qubo, 3)
print(f"exact optimum {best} with energy {energy}; energy levels {levels}")

# Protect the most critical variables with surface-code patches within a qubit budget.
from vesko_core import ecc  # noqa: E402


def rank_by_criticality(terms, n_vars):
    """Stand-in for vesko_core.qubo_criticality: sum of |w| over the terms touching each
    variable (a linear term once), largest first, ties in ascending index order."""
    weight = [0.0] * n_vars
    for (i, j), w in terms:
        if i < n_vars and j < n_vars:
            weight[i] += abs(w)
            if i != j:
                weight[j] += abs(w)
    return sorted(enumerate(weight), key=lambda entry: -entry[1])


ranked = rank_by_criticality(qubo, 3)
assignments = ecc.select_patches(ranked, physical_qubit_budget=20, distance=3)
print(f"criticality ranking {ranked}")
for assignment in assignments:
    print(f"  {assignment}")
# Protected variables now address their patch's first physical qubit; variable 2 did not
# fit in the budget and keeps its index.
print("gates on physical qubits:", ecc.remap_circuit([("cx", [0, 1]), ("cx", [1, 2])], assignments))

# The logical failure rate of the chosen patch, exact over all its error patterns.
patch = ecc.build_surface_code(assignments[0].distance)
n_data = len(patch.data_qubits)
for p in (0.001, 0.01, 0.05, 0.1):
    rate = vesko_core.logical_failure_probability(n_data, patch.z_stabilizers, patch.logical_z, p)
    print(f"  {patch}: physical error rate {p} -> logical failure rate {rate:.3e}")
