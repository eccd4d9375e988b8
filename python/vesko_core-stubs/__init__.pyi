from collections.abc import Iterator, Sequence
from typing import Any, Protocol, SupportsFloat, SupportsIndex, TypeAlias, TypeVar, final

from . import _analog as analog, _cutting as cutting, _ecc as ecc, _sim as sim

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

# Parameter types as wide as the runtime conversion: an unsigned integer takes
# any object with __index__, a float anything float() takes, and a sequence
# anything that passes the sequence check and iterates, which includes numpy
# arrays (matched structurally, so numpy stays optional).
_T_co = TypeVar("_T_co", covariant=True)

class _Array(Protocol[_T_co]):
    @property
    def ndim(self) -> int: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[_T_co]: ...
    def __getitem__(self, index: int, /) -> Any: ...

_Float: TypeAlias = SupportsFloat | SupportsIndex
_Floats: TypeAlias = Sequence[_Float] | _Array[_Float]
_Indices: TypeAlias = Sequence[SupportsIndex] | _Array[SupportsIndex]
_FloatMatrix: TypeAlias = Sequence[_Floats] | _Array[_Floats]
_IndexLists: TypeAlias = Sequence[_Indices] | _Array[_Indices]
_QuboTerm: TypeAlias = tuple[tuple[SupportsIndex, SupportsIndex], _Float]

@final
class StackelbergSolver:
    def __new__(cls, target_kappa: _Float, max_iterations: SupportsIndex, learning_rate: _Float) -> StackelbergSolver: ...
    @property
    def target_kappa(self) -> float: ...
    @property
    def max_iterations(self) -> int: ...
    @property
    def learning_rate(self) -> float: ...
    def solve(
        self,
        confidences: _Floats,
        best_energies: _Floats,
        second_best_energies: _Floats,
        chain_break_fractions: _Floats,
        current_chain_strength: _Float,
    ) -> tuple[float, EquilibriumScore]: ...

@final
class EquilibriumScore:
    @property
    def kappa(self) -> float: ...
    @property
    def confidence(self) -> float: ...
    @property
    def energy_gap(self) -> float: ...
    @property
    def kappa_std(self) -> float: ...
    @property
    def iterations(self) -> int: ...

def apply_detuning_correction(
    detunings: _Floats, offsets: Sequence[tuple[SupportsIndex, _Float]]
) -> list[float]: ...
def apply_coupling_correction(
    couplings: Sequence[_QuboTerm], errors: Sequence[_QuboTerm]
) -> list[tuple[tuple[int, int], float]]: ...
def apply_rabi_correction(rabi_frequency: _Float, global_rabi_error: _Float) -> float: ...
def qubo_criticality(qubo: Sequence[_QuboTerm], n_vars: SupportsIndex) -> list[tuple[int, float]]: ...
def exact_ising_norm(
    dh: Sequence[tuple[SupportsIndex, _Float]], dj: Sequence[_QuboTerm], n_sites: SupportsIndex
) -> float: ...
def qubo_energy_spectrum(
    qubo: Sequence[_QuboTerm], n_vars: SupportsIndex
) -> tuple[list[int], float, list[float]]: ...
def run_statevector(
    instructions: Sequence[tuple[str, _Indices, _Floats]], n_qubits: SupportsIndex
) -> list[tuple[float, float]]: ...
def simulate_qubo_runs(
    qubo: Sequence[_QuboTerm],
    base_bits: _Indices,
    n_runs: SupportsIndex,
    noise_level: _Float,
    seed: SupportsIndex,
) -> tuple[list[list[int]], list[float]]: ...
def vrp_qubo_terms(
    dist: _FloatMatrix, penalty_a: _Float, penalty_b: _Float
) -> dict[tuple[str, str], float]: ...
def build_ecc_lookup_table(
    n_data: SupportsIndex, z_stabilizers: _IndexLists
) -> list[tuple[list[int], list[int]]]: ...
def logical_failure_probability(
    n_data: SupportsIndex, z_stabilizers: _IndexLists, logical_z: _Indices, physical_error_rate: _Float
) -> float: ...
def stoer_wagner_bisect(
    edges: Sequence[tuple[SupportsIndex, SupportsIndex, _Float]], n_nodes: SupportsIndex
) -> tuple[float, list[int]]: ...
