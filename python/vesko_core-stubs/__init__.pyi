from collections.abc import Sequence

from . import analog as analog, cutting as cutting, ecc as ecc, sim as sim

__all__ = [
    "qubo_energy_spectrum",
    "build_ecc_lookup_table",
    "logical_failure_probability",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

def qubo_energy_spectrum(
    qubo: Sequence[tuple[tuple[int, int], float]], n_vars: int
) -> tuple[list[int], float, list[float]]:
    """Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments."""

def build_ecc_lookup_table(
    n_data: int, z_stabilizers: Sequence[Sequence[int]]
) -> list[tuple[list[int], list[int]]]:
    """Minimum-weight syndrome-to-correction lookup table of a surface-code patch."""

def logical_failure_probability(
    n_data: int, z_stabilizers: Sequence[Sequence[int]], logical_z: Sequence[int], physical_error_rate: float
) -> float:
    """Exact logical X-error rate of a surface-code patch decoded with the lookup decoder."""
