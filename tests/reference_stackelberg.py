"""Pure-Python reference of StackelbergSolver.solve, written from the contract."""

import math

from reference_ising import ReferenceInternalError, index_fault


def clamp(x, low, high):
    """Limits x to [low, high]; a NaN stays NaN."""
    if x < low:
        return low
    if x > high:
        return high
    return x


def solve(target_kappa, learning_rate, confidences, best, second, breaks, strength):
    """Returns (recommended, (kappa, confidence, energy_gap, kappa_std, iterations))."""
    n = len(confidences)
    scores = []
    for i in range(n):
        for lst in (best, second, breaks):
            if i >= len(lst):
                raise index_fault(len(lst), i)
        c = confidences[i]
        gap = abs(second[i] - best[i])
        g = (10.0 if math.isnan(gap) else min(gap, 10.0)) / 10.0
        b = clamp(breaks[i], 0.0, 1.0)
        kappa = clamp((0.5 * c + 0.3 * g) + 0.2 * (1.0 - b), 0.0, 1.0)
        scores.append((kappa, c, gap, i))
    if n == 0:
        raise index_fault(0, 0)
    kappas = [s[0] for s in scores]
    sigma = 0.0
    if n >= 2:
        if any(math.isnan(k) for k in kappas):
            raise ReferenceInternalError("a NaN kappa cannot be ordered")
        mean = 0.0
        for k in kappas:
            mean += k
        mean = mean / n
        squares = 0.0
        for k in kappas:
            squares += (k - mean) ** 2
        sigma = math.sqrt(squares / n)
    chosen = 0
    for k in range(1, n):
        if kappas[k] >= kappas[chosen]:
            chosen = k
    penalty = clamp(sigma * 5.0, 0.0, 0.9)
    effective_lr = learning_rate * (1.0 - penalty)
    kb = kappas[chosen]
    recommended = strength if kb >= target_kappa else strength * (((1.0 - kb) * effective_lr) + 1.0)
    kappa, c, gap, i = scores[chosen]
    return recommended, (kappa, c, gap, sigma, i)
