from collections.abc import Sequence

from . import analog as analog, cutting as cutting, ecc as ecc, sim as sim

__all__ = [
    "qubo_energy_spectrum",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

def qubo_energy_spectrum(
    qubo: Sequence[tuple[tuple[int, int], float]], n_vars: int
) -> tuple[list[int], float, list[float]]:
    """Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments."""
