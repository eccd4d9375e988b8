"""How type checkers must see the internal-error class, named as the documentation says."""

from typing_extensions import assert_type

import vesko_core
from _vesko_core import InternalError


def lowest_energy(qubo: list[tuple[tuple[int, int], float]], n_vars: int) -> float | None:
    try:
        return vesko_core.qubo_energy_spectrum(qubo, n_vars)[1]
    except InternalError as fault:
        assert_type(fault, InternalError)
        caught: BaseException = fault
        print(f"native fault: {caught}")
        return None


assert_type(lowest_energy([((0, 1), 1.0)], 1), float | None)
assert_type(InternalError("index out of bounds"), InternalError)
