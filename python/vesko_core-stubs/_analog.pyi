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
    @property
    def data(self) -> list[float]: ...
    @data.setter
    def data(self, value: _Floats) -> None: ...

@final
class HardwareDeltaModel:
    @property
    def calibration_data(self) -> list[float]: ...
    @calibration_data.setter
    def calibration_data(self, value: _Floats) -> None: ...

@final
class RydbergControlParameters:
    def __new__(
        cls, omega: _Floats, delta: _Floats, atom_positions: Sequence[SpatialCoordinates]
    ) -> RydbergControlParameters: ...
    @property
    def omega(self) -> list[float]: ...
    @property
    def delta(self) -> list[float]: ...
    @property
    def atom_positions(self) -> list[SpatialCoordinates]: ...

@final
class SpatialCoordinates:
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...

@final
class NeutralAtomCompiler:
    def __new__(cls) -> NeutralAtomCompiler: ...
    def map_to_spatial_geometry(self, graph: LogicalGraph) -> list[SpatialCoordinates]: ...
    def generate_rydberg_controls(
        self, graph: LogicalGraph, coords: Sequence[SpatialCoordinates]
    ) -> RydbergControlParameters: ...

@final
class PhotonicGBSParameters:
    def __new__(cls, adjacency_matrix: _FloatMatrix, phases: _Floats) -> PhotonicGBSParameters: ...
    @property
    def adjacency_matrix(self) -> list[list[float]]: ...
    @property
    def phases(self) -> list[float]: ...

@final
class PhotonicCompiler:
    def __new__(cls) -> PhotonicCompiler: ...
    def build_arrazola_bromley_encoding(self, graph: LogicalGraph) -> PhotonicGBSParameters: ...
