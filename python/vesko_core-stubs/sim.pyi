from typing import final

__all__ = ["QuditSimulator"]

@final
class QuditSimulator:
    def __new__(cls, levels: int, num_sites: int) -> QuditSimulator: ...
    def simulate(self) -> list[int]: ...
