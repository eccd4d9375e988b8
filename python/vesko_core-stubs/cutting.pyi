from collections.abc import Sequence
from typing import final

__all__ = ["SubcircuitSampleCounts", "SampleCoefficient", "reconstruct_expectation"]

@final
class SubcircuitSampleCounts:
    """One measured count histogram: one sub-circuit, for one joint QPD sample."""

    def __new__(cls, sample_index: int, subcircuit_label: str, counts: dict[str, int], shots: int) -> SubcircuitSampleCounts: ...
    @property
    def sample_index(self) -> int: ...
    @property
    def subcircuit_label(self) -> str: ...
    @property
    def counts(self) -> dict[str, int]: ...
    @property
    def shots(self) -> int: ...

@final
class SampleCoefficient:
    """The real coefficient of one joint QPD sample."""

    def __new__(cls, sample_index: int, coefficient: float) -> SampleCoefficient: ...
    @property
    def sample_index(self) -> int: ...
    @property
    def coefficient(self) -> float: ...

def reconstruct_expectation(
    counts: Sequence[SubcircuitSampleCounts], coefficients: Sequence[SampleCoefficient], subcircuit_labels: Sequence[str]
) -> float:
    """Recombine a cut circuit's sub-circuit counts into the uncut expectation value."""
