from collections.abc import Sequence

from . import analog as analog, cutting as cutting, ecc as ecc, sim as sim

__all__ = [
    "apply_detuning_correction",
    "apply_coupling_correction",
    "apply_rabi_correction",
    "qubo_energy_spectrum",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

def apply_detuning_correction(detunings: Sequence[float], offsets: Sequence[tuple[int, float]]) -> list[float]:
    """Subtract measured per-site detuning offsets from the requested detunings."""

def apply_coupling_correction(
    couplings: Sequence[tuple[tuple[int, int], float]], errors: Sequence[tuple[tuple[int, int], float]]
) -> list[tuple[tuple[int, int], float]]:
    """Divide each coupling strength by one plus its measured fractional error."""

def apply_rabi_correction(rabi_frequency: float, global_rabi_error: float) -> float:
    """Pre-distort the global Rabi drive against its measured fractional error."""

def qubo_energy_spectrum(
    qubo: Sequence[tuple[tuple[int, int], float]], n_vars: int
) -> tuple[list[int], float, list[float]]:
    """Exact spectrum of a small QUBO by enumerating all 2**n_vars assignments."""
