"""Surface-code protection of the most critical variables.

build_surface_code builds a rotated surface-code patch (SurfaceCodePatch);
select_patches spends a physical-qubit budget on the variables of a criticality
ranking (PatchAssignment); remap_circuit rewrites a gate list from logical
variables to physical qubits. The decoder table and the exact logical failure
rate of a patch are the top-level build_ecc_lookup_table and
logical_failure_probability.

This is an attribute of vesko_core: use ``from vesko_core import ecc``.
"""

from collections.abc import Sequence
from typing import SupportsIndex, final

from . import _Float, _Indices

__all__ = ["SurfaceCodePatch", "build_surface_code", "PatchAssignment", "select_patches", "remap_circuit"]

@final
class SurfaceCodePatch:
    """One logical qubit encoded in a rotated surface code patch.

    A port of the package's vesko.ecc.surface_code.SurfaceCodePatch, whose module docstring
    gives the construction rule: data qubit (row, column) of the d x d grid has index
    row*d + column, even plaquettes are Z stabilizers and odd ones X stabilizers, and the
    logical X and Z operators run along row 0 and column 0. Correctness rests on the
    package's Python test suite and is not re-derived here. Instances come from
    build_surface_code and never change.

    Example:
        >>> from vesko_core import ecc
        >>> patch = ecc.build_surface_code(3)
        >>> patch
        SurfaceCodePatch(distance=3, data_qubits=9)
        >>> patch.z_stabilizers
        [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]
        >>> patch.logical_x, patch.logical_z
        ([0, 1, 2], [0, 3, 6])
    """

    @property
    def distance(self) -> int:
        """The code distance d."""
    @property
    def data_qubits(self) -> list[int]:
        """The data-qubit indices 0, 1, ..., d*d - 1."""
    @property
    def x_stabilizers(self) -> list[list[int]]:
        """The X-stabilizer supports (lists of 2 or 4 data-qubit indices), in construction
        order, each in corner order.
        """
    @property
    def z_stabilizers(self) -> list[list[int]]:
        """The Z-stabilizer supports (lists of 2 or 4 data-qubit indices), in construction
        order, each in corner order; the z_stabilizers input of build_ecc_lookup_table
        and logical_failure_probability.
        """
    @property
    def logical_x(self) -> list[int]:
        """Support of the logical X operator: row 0, that is 0, 1, ..., d - 1."""
    @property
    def logical_z(self) -> list[int]:
        """Support of the logical Z operator: column 0, that is 0, d, ..., (d - 1) * d."""

def build_surface_code(distance: SupportsIndex = 3) -> SurfaceCodePatch:
    """Build a rotated surface code patch encoding one logical qubit.

    A direct port of vesko.ecc.surface_code.build_surface_code: the same stabilizers, in
    the same order, each with its qubits in the same order. Plaquettes (r, c) with r and c
    from -1 to d-1 are visited row by row; a plaquette's support is its corners (r, c),
    (r+1, c), (r, c+1), (r+1, c+1) that lie on the grid, as indices row*d + column. Even
    plaquettes (r + c even) are Z stabilizers and odd ones X stabilizers; weight-2
    plaquettes exist only as Z on the top and bottom edges and only as X on the left and
    right edges. The host package's own tests cover d = 3; this module builds every
    distance by the one rule, and its tests check d = 2 to 9 against stim's rotated
    surface code (the same stabilizers up to a symmetry of the square) and d = 0 to 13
    against a separate Python reference. No validity check runs at call time.

    Args:
        distance: the code distance d, a non-negative int (default 3).

    Returns:
        A SurfaceCodePatch.

    Raises:
        MemoryError: if the d*d data qubits cannot be stored.

    Example:
        >>> from vesko_core import ecc
        >>> patch = ecc.build_surface_code()
        >>> patch
        SurfaceCodePatch(distance=3, data_qubits=9)
        >>> patch.x_stabilizers
        [[0, 3], [1, 4, 2, 5], [3, 6, 4, 7], [5, 8]]
    """

@final
class PatchAssignment:
    """A QEC patch allocation for one logical variable.

    physical_start..physical_end is the contiguous, half-open block of physical qubits
    reserved for its surface-code patch of the given distance (distance * distance
    qubits). Instances come from select_patches and never change.

    Example:
        >>> from vesko_core import ecc
        >>> first, second = ecc.select_patches([(4, 9.0), (1, 5.0), (7, 2.0)], 20, 3)
        >>> first
        PatchAssignment(logical_var=4, distance=3, physical_qubits=0..9)
        >>> second.physical_start, second.physical_end
        (9, 18)
    """

    @property
    def logical_var(self) -> int:
        """Index of the protected logical variable, taken from the ranking."""
    @property
    def distance(self) -> int:
        """The patch's code distance."""
    @property
    def physical_start(self) -> int:
        """First physical qubit of the patch's block, and the qubit remap_circuit puts in
        place of logical_var.
        """
    @property
    def physical_end(self) -> int:
        """One past the last physical qubit of the block: physical_end - physical_start ==
        distance * distance.
        """

def select_patches(
    ranked: Sequence[tuple[SupportsIndex, _Float]],
    physical_qubit_budget: SupportsIndex,
    distance: SupportsIndex,
) -> list[PatchAssignment]:
    """Greedily assign surface-code patches to the most critical variables until the
    physical-qubit budget runs out.

    ranked is expected in descending criticality (the output of qubo_criticality) and is
    not re-sorted, ties and unsorted input included; the weights are not used. Each patch
    costs distance * distance physical qubits and the blocks are laid out back to back from
    qubit 0 in grant order. Variables that do not fit in the remaining budget are skipped;
    since every patch costs the same, no later one fits either. A patch whose cost or
    block end would exceed 2**64 - 1 does not fit. Distance 0 gives no patches.

    Args:
        ranked: sequence of (variable index, criticality weight) tuples.
        physical_qubit_budget: number of physical qubits available.
        distance: the code distance of every patch.

    Returns:
        A list of PatchAssignment in grant order.

    Example:
        >>> from vesko_core import ecc
        >>> for patch in ecc.select_patches([(4, 9.0), (1, 5.0), (7, 2.0)], 20, distance=3):
        ...     print(patch)
        PatchAssignment(logical_var=4, distance=3, physical_qubits=0..9)
        PatchAssignment(logical_var=1, distance=3, physical_qubits=9..18)
    """

def remap_circuit(
    circuit: Sequence[tuple[str, _Indices]], assignments: Sequence[PatchAssignment]
) -> list[tuple[str, list[int]]]:
    """Rewrite gate operand indices from logical variables to physical qubits.

    circuit is a list of (gate_name, operand_indices) pairs. Operands naming a logical
    variable with a patch assignment become that patch's representative physical qubit
    (its physical_start; the last assignment of a variable wins); all others pass through
    unchanged, and gate names, operand order and gate order are kept. It sits on the hot
    dispatch path, so it is a single linear pass with no allocation beyond the output.

    Args:
        circuit: sequence of (str, sequence of int) tuples.
        assignments: sequence of PatchAssignment.

    Returns:
        A new list of (gate_name, operands) tuples.

    Example:
        >>> from vesko_core import ecc
        >>> assignments = ecc.select_patches([(4, 9.0), (1, 5.0)], 20, 3)
        >>> ecc.remap_circuit([("cx", [4, 1]), ("h", [7])], assignments)
        [('cx', [0, 9]), ('h', [7])]
    """
