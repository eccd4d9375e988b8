"""How type checkers must see vesko_core_arrays: the arguments vesko_core's
functions take, and numpy arrays of the documented dtypes back.

Checked as usage.py is: tools/check_stub_typing.py with mypy and pyright,
tests/test_stub_usage.py at run time.
"""

import numpy as np
from numpy.typing import NDArray
from typing_extensions import assert_type

import vesko_core_arrays

qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
energies = vesko_core_arrays.qubo_energies(qubo, np.int64(2))
assert_type(energies, NDArray[np.float64])
bits, energy, levels = vesko_core_arrays.qubo_energy_spectrum(qubo, 2)
assert_type(bits, NDArray[np.uint8])
assert_type(energy, float)
assert_type(levels, NDArray[np.float64])
vesko_core_arrays.qubo_energies({(0, 1): 1.0}, 2)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
vesko_core_arrays.qubo_energies(qubo, 2.0)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]

# The QAOA recipe: an expectation from the amplitudes and the energies.
psi = vesko_core_arrays.run_statevector([("h", [0], []), ("cx", np.array([0, 1]), np.array([]))], 2)
assert_type(psi, NDArray[np.complex128])
expectation = float(np.abs(psi) ** 2 @ energies)

runs, run_energies = vesko_core_arrays.simulate_qubo_runs(qubo, bytes([1, 0]), 3, 0.2, np.uint64(7))
assert_type(runs, NDArray[np.uint8])
assert_type(run_energies, NDArray[np.float64])
syndromes, corrections = vesko_core_arrays.build_ecc_lookup_table(3, np.array([[0, 1], [1, 2]]))
assert_type(corrections, NDArray[np.uint8])
first, second, weights = vesko_core_arrays.vrp_qubo_terms(np.zeros((3, 3)), 1.0, 0.5)
assert_type(first, NDArray[np.int64])
assert_type(weights, NDArray[np.float64])
vesko_core_arrays.vrp_qubo_terms("abc", 1.0, 0.5)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]

# The QAOA recipe with a parametric circuit: built once, then a batch of angles.
gamma, beta = vesko_core_arrays.Parameter(0), vesko_core_arrays.Parameter(1, scale=2.0)
assert_type(gamma.index, int)
assert_type(beta.scale, float)
circuit = vesko_core_arrays.ParametricCircuit(
    [("h", [0], []), ("diagonal", [], [gamma]), ("rx", np.array([0]), [beta, 0.5])], 1, diagonal=energies[:2])
assert_type(circuit.n_parameters, int)
assert_type(circuit.statevector(np.array([0.1, 0.2])), NDArray[np.complex128])
assert_type(circuit.expectations([[0.1, 0.2], [0.3, 0.4]], energies[:2]), NDArray[np.float64])
vesko_core_arrays.ParametricCircuit([("h", [0], ["x"])], 1)  # type: ignore[list-item]  # pyright: ignore[reportArgumentType]
vesko_core_arrays.Parameter(0.5)  # type: ignore[arg-type]  # pyright: ignore[reportArgumentType]
