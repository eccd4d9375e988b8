"""Compilation for analog hardware.

NeutralAtomCompiler places one atom per variable of a LogicalGraph on a square
grid (SpatialCoordinates) and builds a Rydberg drive schedule
(RydbergControlParameters). PhotonicCompiler encodes a LogicalGraph for a
Gaussian boson sampler by the Arrazola-Bromley encoding
(PhotonicGBSParameters). ContinuousFieldIR and HardwareDeltaModel are plain
holders of a list of floats; the calibration corrections themselves are the
top-level functions apply_detuning_correction, apply_coupling_correction and
apply_rabi_correction.

This is an attribute of vesko_core: use ``from vesko_core import analog``.
"""

from collections.abc import Sequence
from typing import final

from . import _FloatMatrix, _Floats
from ._sim import LogicalGraph

__all__ = [
    "ContinuousFieldIR",
    "HardwareDeltaModel",
    "RydbergControlParameters",
    "SpatialCoordinates",
    "NeutralAtomCompiler",
    "PhotonicGBSParameters",
    "PhotonicCompiler",
]

@final
class ContinuousFieldIR:
    """A plain holder of a list of floats (the data attribute).

    It has no constructor, and no function of this module makes or reads one:
    calling ContinuousFieldIR() raises TypeError.

    Example:
        >>> from vesko_core import analog
        >>> analog.ContinuousFieldIR()
        Traceback (most recent call last):
          ...
        TypeError: No constructor defined for ContinuousFieldIR
    """

    @property
    def data(self) -> list[float]:
        """The stored floats. A read returns a new list; assigning a sequence of numbers
        replaces it.
        """
    @data.setter
    def data(self, value: _Floats) -> None: ...

@final
class HardwareDeltaModel:
    """A plain holder of a list of floats (the calibration_data attribute).

    It has no constructor, and no function of this module makes or reads one:
    calling HardwareDeltaModel() raises TypeError.

    Example:
        >>> from vesko_core import analog
        >>> analog.HardwareDeltaModel()
        Traceback (most recent call last):
          ...
        TypeError: No constructor defined for HardwareDeltaModel
    """

    @property
    def calibration_data(self) -> list[float]:
        """The stored floats. A read returns a new list; assigning a sequence of numbers
        replaces it.
        """
    @calibration_data.setter
    def calibration_data(self, value: _Floats) -> None: ...

@final
class RydbergControlParameters:
    """A Rydberg drive schedule with the positions of its atoms.

    NeutralAtomCompiler.generate_rydberg_controls makes one; the constructor takes
    omega and delta as sequences of floats and atom_positions as a sequence of
    SpatialCoordinates, copied without any check (the lengths need not agree). The
    record is read-only.

    Example:
        >>> from vesko_core import analog, sim
        >>> graph = sim.LogicalGraph([sim.Variable("a", "spin"), sim.Variable("b", "spin")], [])
        >>> compiler = analog.NeutralAtomCompiler()
        >>> positions = compiler.map_to_spatial_geometry(graph)
        >>> controls = compiler.generate_rydberg_controls(graph, positions)
        >>> len(controls.omega), controls.omega[0], controls.delta[0]
        (100, 1.0, 0.5)
        >>> custom = analog.RydbergControlParameters([1.0, 0.5], [0.0, 0.2], positions)
        >>> [(p.x, p.y) for p in custom.atom_positions]
        [(0.0, 0.0), (5.0, 0.0)]
    """

    def __new__(
        cls, omega: _Floats, delta: _Floats, atom_positions: Sequence[SpatialCoordinates]
    ) -> RydbergControlParameters: ...
    @property
    def omega(self) -> list[float]:
        """Rabi drive amplitude, one float per time sample (a new list on each read)."""
    @property
    def delta(self) -> list[float]:
        """Detuning, one float per time sample (a new list on each read)."""
    @property
    def atom_positions(self) -> list[SpatialCoordinates]:
        """The atom positions, in stored order (a new list of new SpatialCoordinates on
        each read).
        """

@final
class SpatialCoordinates:
    """The position of one atom in the plane, in the length unit of the grid (spacing 5.0).

    Instances come from NeutralAtomCompiler.map_to_spatial_geometry and from
    RydbergControlParameters.atom_positions; the class has no constructor. The
    record is read-only.

    Example:
        >>> from vesko_core import analog, sim
        >>> graph = sim.LogicalGraph([sim.Variable(name, "spin") for name in "abc"], [])
        >>> [(p.x, p.y) for p in analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)]
        [(0.0, 0.0), (5.0, 0.0), (0.0, 5.0)]
    """

    @property
    def x(self) -> float:
        """Horizontal coordinate, a float."""
    @property
    def y(self) -> float:
        """Vertical coordinate, a float."""

@final
class NeutralAtomCompiler:
    """Compiles a LogicalGraph for a neutral-atom machine: atoms and their drive.

    The compiler holds no state; NeutralAtomCompiler() takes no arguments.

    Example:
        >>> from vesko_core import analog, sim
        >>> graph = sim.LogicalGraph([sim.Variable(str(k), "spin") for k in range(5)], [])
        >>> compiler = analog.NeutralAtomCompiler()
        >>> positions = compiler.map_to_spatial_geometry(graph)  # a 3 x 3 grid, partly filled
        >>> [(p.x, p.y) for p in positions]
        [(0.0, 0.0), (5.0, 0.0), (10.0, 0.0), (0.0, 5.0), (5.0, 5.0)]
        >>> len(compiler.generate_rydberg_controls(graph, positions).atom_positions)
        5
    """

    def __new__(cls) -> NeutralAtomCompiler: ...
    def map_to_spatial_geometry(self, graph: LogicalGraph) -> list[SpatialCoordinates]:
        """Place one atom per variable of graph on a square grid of spacing 5.0.

        With n variables and side = ceil(sqrt(n)), variable k goes to column k % side
        and row k // side: x = column * 5.0, y = row * 5.0. The grid fills row by row
        from the origin and its last row may be partial. Only the number of variables
        is read.

        Args:
            graph: a LogicalGraph.

        Returns:
            A list of n SpatialCoordinates in the order of graph.variables; [] for a
            graph without variables.
        """
    def generate_rydberg_controls(
        self, graph: LogicalGraph, coords: Sequence[SpatialCoordinates]
    ) -> RydbergControlParameters:
        """Build the Rydberg drive schedule for atoms at coords.

        The schedule has 100 time samples of constant amplitude 1.0 and constant
        detuning 0.5; graph is checked to be a LogicalGraph but not otherwise read.

        Args:
            graph: a LogicalGraph.
            coords: a sequence of SpatialCoordinates (tuples are refused), usually the
                result of map_to_spatial_geometry.

        Returns:
            A RydbergControlParameters with omega = 100 values of 1.0, delta = 100
            values of 0.5 and atom_positions = copies of coords, in order.
        """

@final
class PhotonicGBSParameters:
    """Gaussian boson sampler parameters: a weighted adjacency matrix and phases.

    PhotonicCompiler.build_arrazola_bromley_encoding makes one (n x n, symmetric,
    zero diagonal, n phases); the constructor copies a sequence of rows of floats
    and a sequence of floats without any check. The record is read-only.

    Example:
        >>> from vesko_core import analog
        >>> params = analog.PhotonicGBSParameters([[0.0, 0.5], [0.5, 0.0]], [0.0, 0.1])
        >>> params.adjacency_matrix, params.phases
        ([[0.0, 0.5], [0.5, 0.0]], [0.0, 0.1])
    """

    def __new__(cls, adjacency_matrix: _FloatMatrix, phases: _Floats) -> PhotonicGBSParameters: ...
    @property
    def adjacency_matrix(self) -> list[list[float]]:
        """The weighted adjacency matrix, row and column k belonging to variable k (a new
        list of new row lists on each read).
        """
    @property
    def phases(self) -> list[float]:
        """One phase per mode, in radians (a new list on each read)."""

@final
class PhotonicCompiler:
    """Compiles a LogicalGraph for a Gaussian boson sampler (Arrazola-Bromley).

    The compiler holds no state; PhotonicCompiler() takes no arguments.

    Example:
        >>> from vesko_core import analog, sim
        >>> graph = sim.LogicalGraph(
        ...     [sim.Variable("a", "spin"), sim.Variable("b", "spin"), sim.Variable("c", "spin")],
        ...     [sim.Interaction("a", "c", 2.5), sim.Interaction("b", "b", 1.0)])
        >>> params = analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph)
        >>> params.adjacency_matrix
        [[0.0, 0.0, 2.5], [0.0, 0.0, 0.0], [2.5, 0.0, 0.0]]
        >>> params.phases  # atan(1.0) on the self-loop of b
        [0.0, 0.7853981633974483, 0.0]
    """

    def __new__(cls) -> PhotonicCompiler: ...
    def build_arrazola_bromley_encoding(self, graph: LogicalGraph) -> PhotonicGBSParameters:
        """Encode graph for a Gaussian boson sampler by the Arrazola-Bromley encoding.

        Starting from an n x n zero matrix and n zero phases, the interactions are
        walked in order, their names looked up exactly (the later of two equal names
        wins; an interaction naming no variable is skipped). An interaction between two
        variables a and b writes weight to [a][b] and [b][a]; a self-loop on a sets
        phases[a] = atan(weight). Each write replaces the earlier value; nothing is
        summed, and weights are not scaled.

        Args:
            graph: a LogicalGraph.

        Returns:
            A PhotonicGBSParameters: the symmetric matrix with a zero diagonal, rows in
            variable order, and the n phases.
        """
