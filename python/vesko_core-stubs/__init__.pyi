from collections.abc import Sequence

from . import analog as analog, cutting as cutting, ecc as ecc, sim as sim

__all__ = [
    "qubo_energy_spectrum",
    "run_statevector",
    "vrp_qubo_terms",
    "stoer_wagner_bisect",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

def qubo_energy_spectrum(
    qubo: Sequence[tuple[tuple[int, int], float]], n_vars: int
) -> tuple[list[int], float, list[float]]:
    """Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments."""

def run_statevector(
    instructions: Sequence[tuple[str, Sequence[int], Sequence[float]]], n_qubits: int
) -> list[tuple[float, float]]:
    """Run a gate list on a dense statevector and return the final amplitudes."""

def vrp_qubo_terms(
    dist: Sequence[Sequence[float]], penalty_a: float, penalty_b: float
) -> dict[tuple[str, str], float]:
    """One-hot tour QUBO of a routing instance over its depot-augmented distance matrix."""

def stoer_wagner_bisect(
    edges: Sequence[tuple[int, int, float]], n_nodes: int
) -> tuple[float, list[int]]:
    """Bisect a weighted undirected graph along a global minimum cut (Stoer-Wagner)."""
