"""Native fast path of vesko: QUBO and Ising kernels, simulation, QEC, analog, cutting.

Every routine returns the same result, bit for bit, as the package's pure-Python
reference: enumeration orders, tie-breaks and the order of every floating-point
sum are fixed. Every call converts its arguments into native copies, computes,
and returns new Python objects; nothing is kept between calls.

The top module holds the QUBO and Ising kernels (qubo_energy_spectrum,
exact_ising_norm, simulate_qubo_runs, qubo_criticality), the co-design step
(StackelbergSolver, EquilibriumScore), run_statevector, the decoder functions
build_ecc_lookup_table and logical_failure_probability, stoer_wagner_bisect,
vrp_qubo_terms and the calibration corrections (apply_detuning_correction,
apply_coupling_correction, apply_rabi_correction). Four submodules hold the rest:

- sim: LogicalGraph, Variable, Interaction, the exact solver IsingSimulator and
  QuditSimulator.
- analog: NeutralAtomCompiler and PhotonicCompiler with their result records
  SpatialCoordinates, RydbergControlParameters and PhotonicGBSParameters, and the
  hardware records ContinuousFieldIR and HardwareDeltaModel.
- ecc: build_surface_code and SurfaceCodePatch, select_patches, PatchAssignment and
  remap_circuit.
- cutting: SubcircuitSampleCounts, SampleCoefficient and reconstruct_expectation.

The submodules are attributes of vesko_core, not importable packages:
``from vesko_core import ecc`` and ``vesko_core.ecc.build_surface_code(3)`` work,
``import vesko_core.ecc`` does not.

A QUBO is given as a list of ((i, j), w) tuples, i == j being a linear term; a
dict {(i, j): w} (for example dimod's ``bqm.to_qubo()[0]`` with integer labels)
becomes one with ``list(qubo.items())``.

Size limits raise vesko.exceptions.SizeViolation; argument errors raise TypeError,
OverflowError or ValueError.
"""

from collections.abc import Iterator, Sequence
from typing import Any, Protocol, SupportsFloat, SupportsIndex, TypeAlias, TypeVar, final

from . import _analog as analog, _cutting as cutting, _ecc as ecc, _sim as sim

__all__ = [
    "StackelbergSolver",
    "EquilibriumScore",
    "apply_detuning_correction",
    "apply_coupling_correction",
    "apply_rabi_correction",
    "qubo_criticality",
    "exact_ising_norm",
    "qubo_energy_spectrum",
    "run_statevector",
    "simulate_qubo_runs",
    "vrp_qubo_terms",
    "build_ecc_lookup_table",
    "logical_failure_probability",
    "stoer_wagner_bisect",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

# Parameter types as wide as the runtime conversion: an unsigned integer takes
# any object with __index__, a float anything float() takes, and a sequence
# anything that passes the sequence check and iterates, which includes numpy
# arrays (matched structurally, so numpy stays optional).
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

@final
class StackelbergSolver:
    """Chain-strength step of the Stackelberg co-design loop.

    solve() scores a history of validation runs with a calibration margin κ, picks the
    best iteration and recommends the chain strength for the next one: unchanged once
    the best κ reaches target_kappa, otherwise scaled up by a step that starts from
    learning_rate and shrinks in proportion to the standard deviation of κ when κ
    oscillates across the history. max_iterations is the budget of the calling loop.

    Example:
        >>> import vesko_core
        >>> solver = vesko_core.StackelbergSolver(0.9, 10, 0.5)
        >>> strength, score = solver.solve(
        ...     confidences=[0.6, 0.8], best_energies=[-3.0, -4.0],
        ...     second_best_energies=[-1.0, -1.0], chain_break_fractions=[0.1, 0.0],
        ...     current_chain_strength=1.0)
        >>> strength
        1.096875
        >>> score
        EquilibriumScore(kappa=0.6900, confidence=0.8000, energy_gap=3.0000, kappa_std=0.0750, iterations=1)
    """

    def __new__(cls, target_kappa: _Float, max_iterations: SupportsIndex, learning_rate: _Float) -> StackelbergSolver: ...
    @property
    def target_kappa(self) -> float:
        """Convergence target for κ."""
    @property
    def max_iterations(self) -> int:
        """Maximum number of iterations before stopping."""
    @property
    def learning_rate(self) -> float:
        """Base multiplicative step size for chain-strength adjustment."""
    def solve(
        self,
        confidences: _Floats,
        best_energies: _Floats,
        second_best_energies: _Floats,
        chain_break_fractions: _Floats,
        current_chain_strength: _Float,
    ) -> tuple[float, EquilibriumScore]:
        """Scores every iteration of the history and recommends the next chain strength.

        Iteration i (one per entry of confidences; entry i of the other lists belongs to it)
        scores κ = clamp(0.5 * c + 0.3 * g + 0.2 * (1 - b), 0, 1), where c is its confidence,
        g = min(|second_best - best|, 10) / 10 (a NaN gap counts as 10) and b its
        chain-break fraction clamped to [0, 1]. σ is the population standard deviation of κ
        over the history (0.0 for one iteration). The best iteration has the largest κ, the
        latest one winning ties.

        stability_penalty = clamp(5 * σ, 0, 0.9) and
        effective_lr = learning_rate * (1 - stability_penalty). If the best κ reaches
        target_kappa the recommendation is current_chain_strength unchanged, otherwise
        current_chain_strength * ((1 - κ) * effective_lr + 1).

        Returns:
            (recommended_chain_strength, score): the score of the best iteration, its
            kappa_std set to σ.

        A list shorter than confidences, an empty history, or a NaN κ among two or more
        iterations is an internal fault.
        """

@final
class EquilibriumScore:
    """Equilibrium score for a single Stackelberg iteration.

    Example:
        >>> import vesko_core
        >>> _, score = vesko_core.StackelbergSolver(0.9, 10, 0.5).solve([0.6], [-3.0], [-1.0], [0.1], 1.0)
        >>> score.iterations, round(score.kappa, 4), score.energy_gap
        (0, 0.54, 2.0)
        >>> vesko_core.EquilibriumScore()
        Traceback (most recent call last):
          ...
        TypeError: No constructor defined for EquilibriumScore
    """

    @property
    def kappa(self) -> float:
        """Calibration margin κ ∈ [0.0, 1.0]. Higher is more trustworthy."""
    @property
    def confidence(self) -> float:
        """Raw confidence from the validator."""
    @property
    def energy_gap(self) -> float:
        """Absolute energy gap between best and second-best solution."""
    @property
    def kappa_std(self) -> float:
        """Standard deviation of κ across all scored iterations (0.0 if < 2)."""
    @property
    def iterations(self) -> int:
        """Number of solver iterations taken to reach this score.

        It holds the 0-based position of the scored (best) iteration in the history
        given to solve(): 0 for the first entry of each list, not a count of solver
        steps.
        """

def apply_detuning_correction(
    detunings: _Floats, offsets: Sequence[tuple[SupportsIndex, _Float]]
) -> list[float]:
    """Subtract measured per-site detuning offsets from the requested detunings.

    offsets records the hardware's measured detuning errors as (site index, offset in MHz)
    pairs; when a site occurs more than once the last pair wins. For each index i of
    detunings the offset recorded for site i, if any, is subtracted; offsets for sites
    past the end of detunings are ignored. A new list is returned and nothing else
    changes.

    Args:
        detunings: sequence of floats, one per site.
        offsets: sequence of (site_index, offset) tuples, site_index a non-negative int.

    Returns:
        A new list of floats, as long as detunings.

    Example:
        >>> import vesko_core
        >>> vesko_core.apply_detuning_correction([1.0, 2.0, 3.0], [(1, 0.5), (1, 0.25), (7, 9.0)])
        [1.0, 1.75, 3.0]
    """

def apply_coupling_correction(
    couplings: Sequence[_QuboTerm], errors: Sequence[_QuboTerm]
) -> list[tuple[tuple[int, int], float]]:
    """Divide each coupling strength by one plus its measured fractional error.

    Each ((i, j), J) of couplings becomes ((i, j), J / (1.0 + error)), where error is the
    last entry of errors under the same ordered key (i, j) (the reversed key (j, i) is a
    different key), or 0.0 when there is none. The denominator is clamped to at least
    0.01 (a NaN sum counts as below it) to prevent division by zero. Couplings with
    equal keys are each corrected and kept; a new list is returned.

    Args:
        couplings: sequence of ((site_i, site_j), J) tuples, the shape of a QUBO term list.
        errors: sequence of ((site_i, site_j), fractional_error) tuples.

    Returns:
        A new list of ((site_i, site_j), corrected J) tuples in the order of couplings.

    Example:
        >>> import vesko_core
        >>> vesko_core.apply_coupling_correction([((0, 1), 2.0), ((1, 2), 2.0)], [((0, 1), 1.0)])
        [((0, 1), 1.0), ((1, 2), 2.0)]
    """

def apply_rabi_correction(rabi_frequency: _Float, global_rabi_error: _Float) -> float:
    """Pre-distort the global Rabi drive against its measured fractional error.

    The hardware multiplies the requested drive by 1.0 + global_rabi_error, so the
    target is requested as rabi_frequency / (1.0 + global_rabi_error), with the same
    clamp of the denominator to at least 0.01 as apply_coupling_correction (a NaN error
    gives 0.01). rabi_frequency is in any unit, for example MHz; an error of 0.0 means a
    perfect drive.

    Returns:
        The corrected frequency as a float.

    Example:
        >>> import vesko_core
        >>> vesko_core.apply_rabi_correction(10.0, 0.25)
        8.0
        >>> vesko_core.apply_rabi_correction(10.0, -1.0)  # the denominator is clamped to 0.01
        1000.0
    """

def qubo_criticality(qubo: Sequence[_QuboTerm], n_vars: SupportsIndex) -> list[tuple[int, float]]:
    """Ranks the variables of a QUBO by how much weight rests on them.

    The criticality of variable k is the sum of |w| over the terms that touch it, in
    term order: a linear term ((k, k), w) counts once, a quadratic term counts on both
    of its variables. A term with an index >= n_vars is ignored as a whole. The
    result is the usual `ranked` input of ecc.select_patches, which spends the
    physical-qubit budget on the variables where a bit flip costs most.

    Args:
        qubo: sequence of ((i, j), w) tuples.
        n_vars: number of variables.

    Returns:
        A list of n_vars (index, criticality) tuples, largest criticality first; equal
        criticalities, and untouched variables (0.0, last), in ascending index order.

    Raises:
        MemoryError: if n_vars variables cannot fit in memory.
        A NaN criticality cannot be ranked: with n_vars >= 2 it is an internal fault.

    Example:
        >>> import vesko_core
        >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0), ((2, 2), 0.5)]
        >>> vesko_core.qubo_criticality(qubo, 4)
        [(0, 3.0), (1, 3.0), (2, 0.5), (3, 0.0)]
    """

def exact_ising_norm(
    dh: Sequence[tuple[SupportsIndex, _Float]], dj: Sequence[_QuboTerm], n_sites: SupportsIndex
) -> float:
    """Exact size of an Ising error Hamiltonian: max over all 2**n_sites spin
    configurations s in {-1, +1}**n_sites of |dE(s)|, with
    dE(s) = sum_i dh_i * s_i + sum_{i<j} dJ_ij * s_i * s_j.

    This is the equality case of the package's universality bound; the package's
    certify_ising calls it when the module is available and falls back to a
    pure-Python loop otherwise. Spin k is +1 when bit k of the configuration counter
    is set. Entries are taken as given, in list order (all dh entries, then all dj
    entries): duplicates add up, (i, j) and (j, i) both count, and a dj entry with
    i == j is a constant. A configuration whose dE is NaN is not counted.

    Args:
        dh: sequence of (site, delta_h) pairs.
        dj: sequence of ((site_i, site_j), delta_J) pairs.
        n_sites: number of spins, at most 20.

    Returns:
        The largest |dE| as a float; 0.0 when n_sites is 0 or there are no entries.

    Raises:
        SizeViolation: if n_sites > 20.

    Example:
        >>> import vesko_core
        >>> vesko_core.exact_ising_norm(dh=[(0, 0.5)], dj=[((0, 1), -0.25)], n_sites=2)
        0.75
    """

def qubo_energy_spectrum(
    qubo: Sequence[_QuboTerm], n_vars: SupportsIndex
) -> tuple[list[int], float, list[float]]:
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
        (best_assignment, best_energy, sorted_distinct_energies): best_assignment is a
        list of 0/1 bits indexed by variable (the lowest counter wins a tie),
        best_energy the minimum found exactly as summed, and the levels the ascending
        distinct energies rounded to nine decimals.

    Raises:
        SizeViolation: if n_vars > 20.

    Example:
        >>> import vesko_core
        >>> terms = {(0, 0): -1.0, (1, 1): -1.0, (0, 1): 2.0}  # a QUBO dict, such as dimod's to_qubo()[0]
        >>> vesko_core.qubo_energy_spectrum(list(terms.items()), 2)
        ([1, 0], -1.0, [-1.0, 0.0])
    """

def run_statevector(
    instructions: Sequence[tuple[str, _Indices, _Floats]], n_qubits: SupportsIndex
) -> list[tuple[float, float]]:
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
        list of 2**n_qubits (real, imag) float tuples in amplitude-index order.

    Raises:
        SizeViolation: if n_qubits > 24 (before any gate is looked at).
        ValueError: for an unsupported gate name, or a qubit index at or above
            n_qubits. Every gate is checked, in order, before the state is built.
        MemoryError: if the state and its result list would not fit in the memory
            available to the process.
    An empty qubit list, or a rotation or u gate missing an angle, is an internal fault
    ("index out of bounds"), as in the reference implementation.

    Example:
        >>> import vesko_core
        >>> vesko_core.run_statevector([("h", [0], []), ("cx", [0, 1], [])], 2)  # a Bell state
        [(0.7071067811865476, 0.0), (0.0, 0.0), (0.0, 0.0), (0.7071067811865476, 0.0)]
    """

def simulate_qubo_runs(
    qubo: Sequence[_QuboTerm],
    base_bits: _Indices,
    n_runs: SupportsIndex,
    noise_level: _Float,
    seed: SupportsIndex,
) -> tuple[list[list[int]], list[float]]:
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
        (assignments, energies): n_runs lists of len(base_bits) ints, and the n_runs
        energies, both in run order.

    Raises:
        MemoryError: if the runs cannot fit in memory.
        A term index at or above len(base_bits) is an internal fault, reported when
        there is at least one run to evaluate.

    Example:
        >>> import vesko_core
        >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]
        >>> vesko_core.simulate_qubo_runs(qubo, [1, 0], n_runs=3, noise_level=0.2, seed=7)
        ([[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])
    """

def vrp_qubo_terms(
    dist: _FloatMatrix, penalty_a: _Float, penalty_b: _Float
) -> dict[tuple[str, str], float]:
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
        dict from (name, name) tuples to float weights. Each key orders its two names by
        string comparison (so 'x_0_10' comes before 'x_0_2'); a linear term is
        (name, name). Keys are inserted in ascending order of the variable indices
        (i * n + t) of the first, then the second name, so the order is the same on
        every run. All keys naming a variable share one str object.

    Raises:
        ValueError: if dist is not square ("distance matrix must be square"), or has
            more than 65536 rows (variable indices must fit 32 bits).
        MemoryError: if the result cannot be allocated.

    Example:
        >>> import vesko_core
        >>> terms = vesko_core.vrp_qubo_terms([[0.0, 1.0], [2.0, 0.0]], penalty_a=1.0, penalty_b=0.5)
        >>> len(terms), terms[("x_0_0", "x_0_0")], terms[("x_0_0", "x_1_1")]
        (10, -2.0, 1.5)
    """

def build_ecc_lookup_table(
    n_data: SupportsIndex, z_stabilizers: _IndexLists
) -> list[tuple[list[int], list[int]]]:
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
        A list of (syndrome_bits, error_bits) tuples in ascending syndrome value, one per
        realizable syndrome: syndrome_bits has one 0/1 entry per stabilizer in
        z_stabilizers order, error_bits one per data qubit.

    Raises:
        SizeViolation: if n_data > 26 or there are more than 32 stabilizers.
        ValueError: if a stabilizer names a qubit >= n_data.
        MemoryError: if the result list would not fit in the memory available to the
            process.

    Example:
        >>> import vesko_core
        >>> patch = vesko_core.ecc.build_surface_code(3)
        >>> table = vesko_core.build_ecc_lookup_table(9, patch.z_stabilizers)
        >>> len(table), table[1]
        (16, ([1, 0, 0, 0], [0, 0, 1, 0, 0, 0, 0, 0, 0]))
    """

def logical_failure_probability(
    n_data: SupportsIndex, z_stabilizers: _IndexLists, logical_z: _Indices, physical_error_rate: _Float
) -> float:
    """Exact logical X-error rate of a surface-code patch under independent per-qubit
    bit-flip noise, decoded with the minimum-weight lookup decoder.

    Brute-forces all 2**n_data error patterns, weights each by its exact binomial
    probability (1 - p)**(n - w) * p**w, decodes its syndrome with the table of
    build_ecc_lookup_table and sums, one pattern at a time in ascending pattern order
    (qubit j is bit j), the probability of the patterns whose error XOR correction
    overlaps logical_z on an odd number of qubits. Ports the enumeration loop of
    vesko.ecc.certificate.certify_logical_qubit together with the decoder table that loop
    builds. physical_error_rate is not range-checked.

    Args:
        n_data: number of data qubits, at most 26.
        z_stabilizers: Z-stabilizer supports as lists of data-qubit indices (at most 32).
        logical_z: support of the logical Z operator.
        physical_error_rate: the per-qubit bit-flip probability p.

    Returns:
        The logical failure probability as a float.

    Raises:
        SizeViolation: if n_data > 26 or there are more than 32 stabilizers.
        ValueError: if a stabilizer or logical_z names a qubit >= n_data.

    Example:
        >>> import vesko_core
        >>> patch = vesko_core.ecc.build_surface_code(3)
        >>> vesko_core.logical_failure_probability(9, patch.z_stabilizers, patch.logical_z, 0.01)
        0.001730989234385637
    """

def stoer_wagner_bisect(
    edges: Sequence[tuple[SupportsIndex, SupportsIndex, _Float]], n_nodes: SupportsIndex
) -> tuple[float, list[int]]:
    """Bisect a weighted undirected graph along a global minimum cut (Stoer-Wagner).

    Each of the n_nodes - 1 phases grows a maximum-adjacency ordering from the lowest
    active node (the lowest index wins equal connection weights), takes the cut of the
    last node, and merges the last node into the one before it. The first phase with the
    smallest cut wins; every sum runs in the order of the reference implementation.

    Args:
        edges: sequence of (i, j, weight) tuples with 0-based node indices, one entry per
            undirected edge (not both (i, j) and (j, i): both would count); repeated
            entries add up and self-loops have no effect. Weights should be
            non-negative: Stoer-Wagner, like its max-flow relatives, assumes
            non-negative capacities.
        n_nodes: total node count, isolated nodes included; they land on whichever side
            the algorithm places them and add no cut weight either way.

    Returns:
        (cut_weight, side_a): side_a lists the nodes of one side of the minimum cut, in
        the order the merges grouped them (not sorted); the other side, side_b, is every
        other index in range(n_nodes). Both sides are non-empty.

    Raises:
        ValueError: if n_nodes < 2; if an edge between distinct nodes has a NaN or -inf
            weight; or if no phase finds a cut below +inf ("no cut found").
        MemoryError: if the n_nodes x n_nodes weight matrix cannot be allocated.
    An endpoint at or above n_nodes is an internal fault ("index out of bounds"),
    reported for the first such endpoint, before any weight is checked.

    Example:
        >>> import vesko_core
        >>> vesko_core.stoer_wagner_bisect([(0, 1, 3.0), (1, 2, 1.0), (2, 3, 3.0)], 4)
        (1.0, [2, 3])
    """
