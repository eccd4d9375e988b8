"""vesko_core's large results as numpy arrays.

The same kernels as vesko_core, taking the same arguments with the same checks and
errors, returning numpy arrays whose values equal numpy.array(vesko_core.<same>(...))
bit for bit, plus qubo_energies, the energy of every basis state of a QUBO. Each
result is written by the kernel straight into the array's storage. Needs numpy.

Use vesko_core for small results and for everything else; use this module when a
result is large (a statevector, the energies of every basis state, many noisy runs, a
lookup table, a tour QUBO) and goes on into numpy.
"""

from collections.abc import Iterator, Sequence
from typing import Any, Protocol, SupportsFloat, SupportsIndex, TypeAlias, TypeVar

import numpy as np
from numpy.typing import NDArray

__all__ = [
    "qubo_energy_spectrum",
    "qubo_energies",
    "run_statevector",
    "simulate_qubo_runs",
    "vrp_qubo_terms",
    "build_ecc_lookup_table",
]

# Parameter types as wide as the runtime conversion, as in vesko_core's stubs.
_T_co = TypeVar("_T_co", covariant=True)

class _Array(Protocol[_T_co]):
    @property
    def ndim(self) -> int: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[_T_co]: ...
    def __getitem__(self, index: int, /) -> Any: ...

_Float: TypeAlias = SupportsFloat | SupportsIndex
_Floats: TypeAlias = Sequence[_Float] | _Array[_Float]
_Indices: TypeAlias = Sequence[SupportsIndex] | _Array[SupportsIndex]
_FloatMatrix: TypeAlias = Sequence[_Floats] | _Array[_Floats]
_IndexLists: TypeAlias = Sequence[_Indices] | _Array[_Indices]
_QuboTerm: TypeAlias = tuple[tuple[SupportsIndex, SupportsIndex], _Float]

def qubo_energy_spectrum(
    qubo: Sequence[_QuboTerm], n_vars: SupportsIndex
) -> tuple[NDArray[np.uint8], float, NDArray[np.float64]]:
    """Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments.

    For every assignment x (variable k is bit k of the enumeration counter) the energy
    E(x) = sum of w * x_i * x_j over the terms, in list order; a term with i == j is the
    linear term w * x_i, the convention of the package's QUBO dictionaries that map a
    pair of variables to a weight. Duplicate entries and both orders of a pair count.
    This one pass replaces the separate brute-force enumerations of the validator,
    the co-design solver and the backend.

    Args:
        qubo: sequence of ((i, j), w) tuples, i and j non-negative ints, w a float.
        n_vars: number of variables, at most 20.

    Returns:
        (best_assignment, best_energy, levels): a uint8 array of the n_vars bits of the
        best assignment (the lowest counter wins a tie), the minimum energy as a float
        exactly as summed, and a float64 array of the ascending distinct energies
        rounded to nine decimals.

    Raises:
        SizeViolation: if n_vars > 20.

    Example:
        >>> import vesko_core_arrays
        >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
        >>> bits, best, levels = vesko_core_arrays.qubo_energy_spectrum(qubo, 2)
        >>> bits.tolist(), best, levels.tolist()
        ([1, 0], -1.0, [-1.0, 0.0])
    """

def qubo_energies(
    qubo: Sequence[_QuboTerm], n_vars: SupportsIndex
) -> NDArray[np.float64]:
    """The energy of every basis state of a QUBO, in index order.

    Entry c is E(x) = sum of w * x_i * x_j over the terms in list order, where
    x_k = (c >> k) & 1 (variable k is bit k of the basis index, as in run_statevector's
    amplitudes) and i == j is a linear term; every sum starts at 0.0 and runs in term
    order, exactly as qubo_energy_spectrum sums it, so these are the very energies the
    spectrum enumerates. With n_vars = 0 the one energy is 0.0, whatever the terms.
    A QAOA expectation is then numpy.abs(psi)**2 @ energies.

    Args:
        qubo: sequence of ((i, j), w) tuples, i and j non-negative ints, w a float.
        n_vars: number of variables, at most 20.

    Returns:
        float64 array of 2**n_vars energies.

    Raises:
        SizeViolation: if n_vars > 20 ("SizeViolation: qubo_energies requires
            n_vars <= 20").
    A term index at or above n_vars is an internal fault ("index out of bounds"), as
    in qubo_energy_spectrum.

    Example:
        >>> import vesko_core_arrays
        >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
        >>> vesko_core_arrays.qubo_energies(qubo, 2).tolist()  # x = 00, 10, 01, 11
        [0.0, -1.0, -1.0, 0.0]
    """

def run_statevector(
    instructions: Sequence[tuple[str, _Indices, _Floats]], n_qubits: SupportsIndex
) -> NDArray[np.complex128]:
    """Run a gate list on a dense statevector and return the final amplitudes.

    The state starts in the basis state of index 0 and the gates run in list order,
    each applied in place, exactly as the package's pure-Python statevector simulator
    applies them (same formulas, same rounding, signed zeros included). In amplitude
    index k, qubit q is bit (k >> q) & 1: qubit 0 is the least significant bit.

    Single-qubit gates (one qubit index): h, s, t, x, y, z, rx(theta), ry(theta),
    rz(theta) and u(theta, phi, lambda). Two-qubit gates (two or more indices, the
    first two used): cx (control first, target second), cz and swap. Names are
    case-sensitive; parameters beyond those a gate uses are ignored.

    Args:
        instructions: sequence of (gate_name, qubit_indices, params) tuples.
        n_qubits: number of qubits, at most 24.

    Returns:
        complex128 array of 2**n_qubits amplitudes in index order, equal bit for bit to
        numpy.array([complex(re, im) for re, im in vesko_core.run_statevector(...)]).

    Raises:
        SizeViolation: if n_qubits > 24 (before any gate is looked at).
        ValueError: for an unsupported gate name, or a qubit index at or above
            n_qubits. Every gate is checked, in order, before the state is built.
        MemoryError: if the state would not fit in the memory available to the process.
    An empty qubit list, or a rotation or u gate missing an angle, is an internal fault
    ("index out of bounds"), as in the reference implementation.

    Example:
        >>> import vesko_core_arrays
        >>> psi = vesko_core_arrays.run_statevector([("h", [0], []), ("cx", [0, 1], [])], 2)
        >>> psi.dtype.name, psi.shape
        ('complex128', (4,))
        >>> psi.tolist()  # a Bell state
        [(0.7071067811865476+0j), 0j, 0j, (0.7071067811865476+0j)]
    """

def simulate_qubo_runs(
    qubo: Sequence[_QuboTerm],
    base_bits: _Indices,
    n_runs: SupportsIndex,
    noise_level: _Float,
    seed: SupportsIndex,
) -> tuple[NDArray[np.uint8], NDArray[np.float64]]:
    """Simulates n_runs noisy hardware runs of a QUBO around one known assignment.

    Every run starts from base_bits and flips each variable independently with
    probability noise_level; the noisy assignment is scored with the QUBO energy.
    The flips come from one SplitMix64 stream whose state starts at seed: runs are
    drawn one after another and, within a run, variables in index order, one draw
    u = (z >> 11) * 2**-53 per (run, variable) pair whatever noise_level is. A variable
    with base value b becomes (1 - b) % 256 when noise_level > u (so 0 and 1 swap,
    noise_level <= 0 never flips and >= 1 always flips). The first m runs therefore do
    not depend on how many runs follow. This is the hot path of the package's
    validator inside the co-design loop.

    The energy of a run is the sum over the terms, in list order and starting from
    -0.0, of x_j * (x_i * w); a term with i == j contributes w * x_i * x_i. Energies
    are evaluated on the shared thread pool; the result never depends on its size.

    Args:
        qubo: sequence of ((i, j), w) tuples; i and j index base_bits.
        base_bits: sequence of ints in 0..255 (normally 0/1), one per variable.
        n_runs: number of runs.
        noise_level: flip probability (no range check).
        seed: initial state of the stream.

    Returns:
        (assignments, energies): a uint8 array of shape (n_runs, len(base_bits)) and a
        float64 array of the n_runs energies, both in run order.

    Raises:
        MemoryError: if the runs cannot fit in memory.
        A term index at or above len(base_bits) is an internal fault, reported when
        there is at least one run to evaluate.

    Example:
        >>> import vesko_core_arrays
        >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
        >>> runs, energies = vesko_core_arrays.simulate_qubo_runs(qubo, [1, 0], 3, 0.2, seed=7)
        >>> runs.shape, runs.tolist(), energies.tolist()
        ((3, 2), [[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])
    """

def vrp_qubo_terms(
    dist: _FloatMatrix, penalty_a: _Float, penalty_b: _Float
) -> tuple[NDArray[np.int64], NDArray[np.int64], NDArray[np.float64]]:
    """One-hot tour QUBO of a routing instance over its depot-augmented distance matrix.

    Variable x_{i}_{t} is 1 when augmented node i occupies tour position t (n nodes,
    n positions, the tour cyclic). The terms encode

        A * sum_i (1 - sum_t x_i_t)**2 + A * sum_t (1 - sum_i x_i_t)**2
          + B * sum_{u != v} sum_t d(u, v) * x_u_t * x_v_{(t+1) mod n}

    expanded with x**2 = x and with the constant offsets dropped, as in the package's
    pure-Python vrp_qubo. Weights are accumulated in that reference's fixed order
    (every node's constraint, then every position's, then the tour length), so they
    equal its weights bit for bit; a key is kept even when its weight is 0.0.

    Args:
        dist: n x n distance matrix (sequence of rows of floats); d(u, v) = dist[u][v]
            is the cost of node v following node u. The diagonal is never read.
        penalty_a: A, the weight of the one-hot constraints.
        penalty_b: B, the weight of the tour length.

    Returns:
        (first, second, weights): two int64 arrays of variable indices and a float64
        array, one entry per key of vesko_core.vrp_qubo_terms's dict in its iteration
        order (ascending first, then second index). Variable x_{i}_{t} (node i at tour
        position t) has index i * n + t; first names the variable whose name sorts
        first, and a linear term has first == second.

    Raises:
        ValueError: if dist is not square ("distance matrix must be square"), or has
            more than 65536 rows (variable indices must fit 32 bits).
        MemoryError: if the result cannot be allocated.

    Example:
        >>> import vesko_core_arrays
        >>> first, second, weights = vesko_core_arrays.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], 1.0, 0.5)
        >>> len(weights), first[:4].tolist(), second[:4].tolist(), weights[:4].tolist()
        (10, [0, 0, 0, 0], [0, 1, 2, 3], [-2.0, 2.0, 2.0, 1.5])
    """

def build_ecc_lookup_table(
    n_data: SupportsIndex, z_stabilizers: _IndexLists
) -> tuple[NDArray[np.uint8], NDArray[np.uint8]]:
    """Minimum-weight syndrome-to-correction lookup table of a surface-code patch against X
    errors, by exhaustive enumeration of all 2**n_data error patterns.

    Ports the table construction of vesko.ecc.decoder.LookupDecoder and keeps that
    reference's enumeration order, hence its equal-weight tie-breaking: patterns are
    visited with data qubit 0 as the most significant counter bit, and among corrections
    of equal weight for one syndrome the first visited wins (among weight-1 corrections the
    higher qubit index). Bit k of a syndrome is the parity of the error on stabilizer k.
    The table equals that enumeration's; it is reached by visiting patterns in order of
    increasing weight, which stops as soon as every realizable syndrome has a correction.

    Args:
        n_data: number of data qubits, at most 26.
        z_stabilizers: Z-stabilizer supports as lists of data-qubit indices (at most 32).

    Returns:
        (syndromes, corrections): uint8 arrays of shape (rows, len(z_stabilizers)) and
        (rows, n_data), one row per realizable syndrome in ascending syndrome value; row r
        holds the syndrome bits (stabilizer order) and the error bits (one per data qubit)
        of the r-th entry of vesko_core.build_ecc_lookup_table.

    Raises:
        SizeViolation: if n_data > 26 or there are more than 32 stabilizers.
        ValueError: if a stabilizer names a qubit >= n_data.
        MemoryError: if the table would not fit in the memory available to the process.

    Example:
        >>> import vesko_core, vesko_core_arrays
        >>> patch = vesko_core.ecc.build_surface_code(3)
        >>> syndromes, corrections = vesko_core_arrays.build_ecc_lookup_table(9, patch.z_stabilizers)
        >>> syndromes.shape, corrections.shape, corrections[1].tolist()
        ((16, 4), (16, 9), [0, 0, 1, 0, 0, 0, 0, 0, 0])
    """
