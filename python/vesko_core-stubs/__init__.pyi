from collections.abc import Sequence
from typing import final

from . import analog as analog, cutting as cutting, ecc as ecc, sim as sim

__all__ = [
    "StackelbergSolver",
    "EquilibriumScore",
    "apply_detuning_correction",
    "apply_coupling_correction",
    "apply_rabi_correction",
    "qubo_criticality",
    "exact_ising_norm",
    "qubo_energy_spectrum",
    "run_statevector",
    "simulate_qubo_runs",
    "vrp_qubo_terms",
    "build_ecc_lookup_table",
    "logical_failure_probability",
    "stoer_wagner_bisect",
    "sim",
    "analog",
    "ecc",
    "cutting",
]

@final
class StackelbergSolver:
    """Chain-strength step of the Stackelberg co-design loop."""

    def __new__(cls, target_kappa: float, max_iterations: int, learning_rate: float) -> StackelbergSolver: ...
    @property
    def target_kappa(self) -> float:
        """Convergence target for κ."""
    @property
    def max_iterations(self) -> int:
        """Maximum number of iterations before stopping."""
    @property
    def learning_rate(self) -> float:
        """Base multiplicative step size for chain-strength adjustment."""
    def solve(
        self,
        confidences: Sequence[float],
        best_energies: Sequence[float],
        second_best_energies: Sequence[float],
        chain_break_fractions: Sequence[float],
        current_chain_strength: float,
    ) -> tuple[float, EquilibriumScore]:
        """Scores every iteration of the history and recommends the next chain strength."""

@final
class EquilibriumScore:
    """Equilibrium score for a single Stackelberg iteration."""

    @property
    def kappa(self) -> float:
        """Calibration margin κ ∈ [0.0, 1.0]. Higher is more trustworthy."""
    @property
    def confidence(self) -> float:
        """Raw confidence from the validator."""
    @property
    def energy_gap(self) -> float:
        """Absolute energy gap between best and second-best solution."""
    @property
    def kappa_std(self) -> float:
        """Standard deviation of κ across all scored iterations (0.0 if < 2)."""
    @property
    def iterations(self) -> int:
        """Number of solver iterations taken to reach this score."""

def qubo_criticality(qubo: Sequence[tuple[tuple[int, int], float]], n_vars: int) -> list[tuple[int, float]]:
    """Ranks the variables of a QUBO by how much weight rests on them."""

def exact_ising_norm(
    dh: Sequence[tuple[int, float]], dj: Sequence[tuple[tuple[int, int], float]], n_sites: int
) -> float:
    """Exact size of an Ising error Hamiltonian over all 2**n_sites spin configurations."""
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

def simulate_qubo_runs(
    qubo: Sequence[tuple[tuple[int, int], float]],
    base_bits: Sequence[int],
    n_runs: int,
    noise_level: float,
    seed: int,
) -> tuple[list[list[int]], list[float]]:
    """Simulates n_runs noisy hardware runs of a QUBO around one known assignment."""

def build_ecc_lookup_table(
    n_data: int, z_stabilizers: Sequence[Sequence[int]]
) -> list[tuple[list[int], list[int]]]:
    """Minimum-weight syndrome-to-correction lookup table of a surface-code patch."""

def logical_failure_probability(
    n_data: int, z_stabilizers: Sequence[Sequence[int]], logical_z: Sequence[int], physical_error_rate: float
) -> float:
    """Exact logical X-error rate of a surface-code patch decoded with the lookup decoder."""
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
