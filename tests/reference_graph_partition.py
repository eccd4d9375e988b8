"""Pure-Python reference of stoer_wagner_bisect: the contract's dense-matrix
Stoer-Wagner, every loop and sum in the stated order. ReferenceFault stands for
the native module's internal-error exception."""

import math


class ReferenceFault(Exception):
    """Stands for the native module's internal-error exception."""


def stoer_wagner_bisect(edges, n_nodes):
    n = n_nodes
    if n < 2:
        raise ValueError("n_nodes must be >= 2 to bisect")
    for i, j, _ in edges:
        for endpoint in (i, j):
            if endpoint >= n:
                raise ReferenceFault(f"index out of bounds: the len is {n} but the index is {endpoint}")
    m = [[0.0] * n for _ in range(n)]
    for i, j, w in edges:
        m[i][j] = m[i][j] + w
        m[j][i] = w + m[j][i]
    groups = [[v] for v in range(n)]
    active = [True] * n
    active_count = n
    best_cut = math.inf
    best_side = []
    while active_count > 1:
        start = min(v for v in range(n) if active[v])
        in_a = [False] * n
        in_a[start] = True
        w = [0.0] * n
        for v in range(n):
            if active[v] and v != start:
                w[v] = m[start][v]
        chosen_order = [start]
        for _ in range(active_count - 1):
            chosen = None
            for v in range(n):
                if not active[v] or in_a[v]:
                    continue
                if chosen is None:
                    if w[v] > -math.inf:
                        chosen = v
                elif w[v] > w[chosen]:
                    chosen = v
            if chosen is None:
                raise ReferenceFault("a candidate remains while n_in_a < active_count")
            in_a[chosen] = True
            chosen_order.append(chosen)
            for v in range(n):
                if active[v] and not in_a[v]:
                    w[v] = m[chosen][v] + w[v]
        t = chosen_order[-1]
        s = chosen_order[-2]
        cut = -0.0
        for v in range(n):
            if active[v] and v != t:
                cut = cut + m[t][v]
        if cut < best_cut:
            best_cut = cut
            best_side = list(groups[t])
        for v in range(n):
            if active[v] and v != s and v != t:
                m[s][v] = m[t][v] + m[s][v]
                m[v][s] = m[v][t] + m[v][s]
        groups[s].extend(groups[t])
        groups[t] = []
        active[t] = False
        active_count -= 1
    if not best_side:
        raise ValueError("no cut found")
    return (best_cut, best_side)
