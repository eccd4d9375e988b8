"""Ising problems over named variables and the simulators.

LogicalGraph holds Variable and Interaction records; IsingSimulator.solve_exact
finds a minimum-energy spin assignment of a graph of up to 20 variables by
enumerating every one. QuditSimulator fixes the interface of the qudit
simulator. A LogicalGraph is also the input of the compilers in
vesko_core.analog.

This is an attribute of vesko_core: use ``from vesko_core import sim``.
"""

from collections.abc import Sequence
from typing import SupportsIndex, final

from . import _Float

__all__ = ["IsingSimulator", "LogicalGraph", "Variable", "Interaction", "QuditSimulator"]

@final
class IsingSimulator:
    """Exhaustive solver of the Ising model held by a LogicalGraph.

    The simulator holds no state; IsingSimulator() takes no arguments.

    Example:
        >>> from vesko_core import sim
        >>> graph = sim.LogicalGraph(
        ...     [sim.Variable("a", "spin"), sim.Variable("b", "spin")],
        ...     [sim.Interaction("a", "b", 1.0)])
        >>> sim.IsingSimulator().solve_exact(graph)
        [1, -1]
    """

    def __new__(cls) -> IsingSimulator: ...
    def solve_exact(self, graph: LogicalGraph) -> list[int]:
        """Find a minimum-energy spin assignment of graph by trying every one.

        With n variables, configuration c = 0, 1, ..., 2**n - 1 gives variable k the
        spin +1 when bit k of c is set and -1 otherwise. Its energy starts at +0.0 and
        adds, for each interaction in list order, s_j * (s_i * weight), or s_k * weight
        when both names give the same variable k (a field term). Names are matched
        exactly; when two variables share a name the later one is meant, and an
        interaction naming no variable contributes nothing. The first configuration
        with the smallest energy wins; a NaN energy is never chosen, and if no energy is
        below +inf every spin stays -1.

        Args:
            graph: the LogicalGraph to solve; it is read, not changed.

        Returns:
            A list of n ints, +1 or -1, in the order of graph.variables; [] for a
            graph without variables.

        Raises:
            SizeViolation: if the graph has more than 20 variables.
        """

@final
class LogicalGraph:
    """An Ising problem over named variables: Variable and Interaction records.

    LogicalGraph(variables, interactions) copies both sequences; later changes to
    the Python objects passed in do not reach the graph. It is the input of
    IsingSimulator.solve_exact and of the analog compilers.

    Example:
        >>> from vesko_core import sim
        >>> graph = sim.LogicalGraph([sim.Variable("a", "spin")], [])
        >>> graph.variables.append(sim.Variable("b", "spin"))  # changes a copy only
        >>> [v.name for v in graph.variables]
        ['a']
        >>> graph.interactions = [sim.Interaction("a", "a", 2.0)]
        >>> sim.IsingSimulator().solve_exact(graph)
        [-1]
    """

    def __new__(cls, variables: Sequence[Variable], interactions: Sequence[Interaction]) -> LogicalGraph: ...
    @property
    def variables(self) -> list[Variable]:
        """The variables, in order (list of Variable).

        A read returns new copies, so changing the returned list or its items leaves
        the graph unchanged; assigning a sequence of Variable replaces the list with
        copies.
        """
    @variables.setter
    def variables(self, value: Sequence[Variable]) -> None: ...
    @property
    def interactions(self) -> list[Interaction]:
        """The interactions, in order (list of Interaction).

        A read returns new copies, so changing the returned list or its items leaves
        the graph unchanged; assigning a sequence of Interaction replaces the list with
        copies.
        """
    @interactions.setter
    def interactions(self, value: Sequence[Interaction]) -> None: ...

@final
class Variable:
    """A named decision variable of a LogicalGraph.

    Example:
        >>> from vesko_core import sim
        >>> v = sim.Variable("x0", domain="spin")
        >>> v.name = "x1"
        >>> v.name, v.domain
        ('x1', 'spin')
    """

    def __new__(cls, name: str, domain: str) -> Variable: ...
    name: str
    """The variable's name, which interactions refer to (matched exactly, byte for
    byte).
    """
    domain: str
    """The variable's domain, for example 'spin'; stored and returned, never read."""

@final
class Interaction:
    """A weighted coupling of two variables of a LogicalGraph, named by their names.

    An interaction whose i and j name the same variable is a field (linear) term.

    Example:
        >>> from vesko_core import sim
        >>> coupling = sim.Interaction("a", "b", weight=2)
        >>> coupling.i, coupling.j, coupling.weight
        ('a', 'b', 2.0)
    """

    def __new__(cls, i: str, j: str, weight: _Float) -> Interaction: ...
    i: str
    """Name of the first variable."""
    j: str
    """Name of the second variable."""
    @property
    def weight(self) -> float:
        """The coupling strength, a float; assigning converts any number to float."""
    @weight.setter
    def weight(self, value: _Float) -> None: ...

@final
class QuditSimulator:
    """Simulator of num_sites qudits with levels levels each.

    This interface fixes the shape of the result: simulate() returns one outcome per
    site, every outcome 0. levels is stored but not used.

    Example:
        >>> from vesko_core import sim
        >>> sim.QuditSimulator(levels=3, num_sites=4).simulate()
        [0, 0, 0, 0]
    """

    def __new__(cls, levels: SupportsIndex, num_sites: SupportsIndex) -> QuditSimulator: ...
    def simulate(self) -> list[int]:
        """Return one outcome per site: a new list of num_sites zeros.

        Takes no arguments; every call returns an equal, new list.
        """
