from collections.abc import Sequence
from typing import SupportsIndex, final

from . import _Float

__all__ = ["SubcircuitSampleCounts", "SampleCoefficient", "reconstruct_expectation"]

@final
class SubcircuitSampleCounts:
    def __new__(
        cls, sample_index: SupportsIndex, subcircuit_label: str, counts: dict[str, int], shots: SupportsIndex
    ) -> SubcircuitSampleCounts: ...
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
    def __new__(cls, sample_index: SupportsIndex, coefficient: _Float) -> SampleCoefficient: ...
    @property
    def sample_index(self) -> int: ...
    @property
    def coefficient(self) -> float: ...

def reconstruct_expectation(
    counts: Sequence[SubcircuitSampleCounts],
    coefficients: Sequence[SampleCoefficient],
    subcircuit_labels: Sequence[str],
) -> float: ...
