from collections.abc import Sequence
from typing import final

__all__ = ["SurfaceCodePatch", "build_surface_code", "PatchAssignment", "select_patches", "remap_circuit"]

@final
class SurfaceCodePatch:
    """One logical qubit encoded in a rotated surface code patch."""

    @property
    def distance(self) -> int: ...
    @property
    def data_qubits(self) -> list[int]: ...
    @property
    def x_stabilizers(self) -> list[list[int]]: ...
    @property
    def z_stabilizers(self) -> list[list[int]]: ...
    @property
    def logical_x(self) -> list[int]: ...
    @property
    def logical_z(self) -> list[int]: ...

def build_surface_code(distance: int = 3) -> SurfaceCodePatch:
    """Build a rotated surface code patch encoding one logical qubit."""

@final
class PatchAssignment:
    """A QEC patch allocation for one logical variable."""

    @property
    def logical_var(self) -> int: ...
    @property
    def distance(self) -> int: ...
    @property
    def physical_start(self) -> int: ...
    @property
    def physical_end(self) -> int: ...

def select_patches(
    ranked: Sequence[tuple[int, float]], physical_qubit_budget: int, distance: int
) -> list[PatchAssignment]:
    """Greedily assign surface-code patches to the most critical variables within a budget."""

def remap_circuit(
    circuit: Sequence[tuple[str, Sequence[int]]], assignments: Sequence[PatchAssignment]
) -> list[tuple[str, list[int]]]:
    """Rewrite gate operand indices from logical variables to physical qubits."""
