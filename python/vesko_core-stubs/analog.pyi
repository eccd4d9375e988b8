from collections.abc import Sequence
from typing import final

__all__ = ["ContinuousFieldIR", "HardwareDeltaModel"]

@final
class ContinuousFieldIR:
    @property
    def data(self) -> list[float]: ...
    @data.setter
    def data(self, value: Sequence[float]) -> None: ...

@final
class HardwareDeltaModel:
    @property
    def calibration_data(self) -> list[float]: ...
    @calibration_data.setter
    def calibration_data(self, value: Sequence[float]) -> None: ...
