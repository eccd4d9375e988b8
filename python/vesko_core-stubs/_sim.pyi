from collections.abc import Sequence
from typing import SupportsIndex, final

from . import _Float

__all__ = ["IsingSimulator", "LogicalGraph", "Variable", "Interaction", "QuditSimulator"]

@final
class IsingSimulator:
    def __new__(cls) -> IsingSimulator: ...
    def solve_exact(self, graph: LogicalGraph) -> list[int]: ...

@final
class LogicalGraph:
    def __new__(cls, variables: Sequence[Variable], interactions: Sequence[Interaction]) -> LogicalGraph: ...
    @property
    def variables(self) -> list[Variable]: ...
    @variables.setter
    def variables(self, value: Sequence[Variable]) -> None: ...
    @property
    def interactions(self) -> list[Interaction]: ...
    @interactions.setter
    def interactions(self, value: Sequence[Interaction]) -> None: ...

@final
class Variable:
    def __new__(cls, name: str, domain: str) -> Variable: ...
    name: str
    domain: str

@final
class Interaction:
    def __new__(cls, i: str, j: str, weight: _Float) -> Interaction: ...
    i: str
    j: str
    @property
    def weight(self) -> float: ...
    @weight.setter
    def weight(self, value: _Float) -> None: ...

@final
class QuditSimulator:
    def __new__(cls, levels: SupportsIndex, num_sites: SupportsIndex) -> QuditSimulator: ...
    def simulate(self) -> list[int]: ...
