"""Pure-Python references of the exhaustive Ising kernels, written from the
contract: the same enumeration order, tie-breaks and order of every sum."""

import math


class ReferenceInternalError(Exception):
    """Stands for the module's internal-error exception in the references."""


def index_fault(length, index):
    return ReferenceInternalError(f"index out of bounds: the len is {length} but the index is {index}")


def exact_ising_norm(dh, dj, n_sites):
    if n_sites > 20:
        raise ValueError("SizeViolation: exact_ising_norm requires n_sites <= 20")
    if n_sites == 0 or (not dh and not dj):
        return 0.0
    n = n_sites
    largest = 0.0
    for c in range(1 << n):
        s = [1.0 if (c >> k) & 1 else -1.0 for k in range(n)]
        energy = 0.0
        for k, h in dh:
            if k > n - 1:
                raise index_fault(n, k)
            energy = energy + (s[k] * h)
        for (i, j), coupling in dj:
            if i > n - 1:
                raise index_fault(n, i)
            if j > n - 1:
                raise index_fault(n, j)
            energy = energy + ((coupling * s[i]) * s[j])
        if abs(energy) > largest:
            largest = abs(energy)
    return largest


def solve_exact(variables, interactions):
    """variables: list of names; interactions: list of (i, j, weight)."""
    n = len(variables)
    if n > 20:
        raise ValueError("SizeViolation: N > 20 is not supported for exact solver")
    if n == 0:
        return []
    position = {}
    for k, name in enumerate(variables):
        position[name] = k
    best = math.inf
    best_spins = [-1] * n
    for c in range(1 << n):
        spins = [1 if (c >> k) & 1 else -1 for k in range(n)]
        energy = 0.0
        for i, j, weight in interactions:
            if i not in position or j not in position:
                continue
            pi, pj = position[i], position[j]
            if pi == pj:
                energy = energy + float(spins[pi]) * weight
            else:
                energy = energy + float(spins[pj]) * (float(spins[pi]) * weight)
        if best > energy:
            best = energy
            best_spins = spins
    return best_spins
