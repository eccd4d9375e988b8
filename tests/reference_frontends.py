"""Pure-Python reference of vrp_qubo_terms: accumulates every contribution into a
dict keyed by variable-index pairs in the contract's order, then builds the result
dict in ascending key order with one str per variable."""


def vrp_qubo_terms(dist, penalty_a, penalty_b):
    n = len(dist)
    for row in dist:
        if len(row) != n:
            raise ValueError("distance matrix must be square")
    names = [f"x_{i}_{t}" for i in range(n) for t in range(n)]
    order = sorted(range(n * n), key=lambda index: names[index])
    rank = [0] * (n * n)
    for position, index in enumerate(order):
        rank[index] = position

    weights = {}

    def key(a, b):
        return (a, b) if rank[a] <= rank[b] else (b, a)

    def add(a, b, amount):
        k = key(a, b)
        weights[k] = weights.get(k, 0.0) + amount

    def subtract(a, b, amount):
        k = key(a, b)
        weights[k] = weights.get(k, 0.0) - amount

    def var(i, t):
        return i * n + t

    a_ = penalty_a
    two_a = a_ + a_
    for i in range(n):
        for t in range(n):
            subtract(var(i, t), var(i, t), a_)
            for s in range(t + 1, n):
                add(var(i, t), var(i, s), two_a)
    for t in range(n):
        for i in range(n):
            subtract(var(i, t), var(i, t), a_)
            for k in range(i + 1, n):
                add(var(i, t), var(k, t), two_a)
    for u in range(n):
        for v in range(n):
            if v == u:
                continue
            for t in range(n):
                add(var(u, t), var(v, (t + 1) % n), penalty_b * dist[u][v])
    return {(names[a], names[b]): weights[(a, b)] for a, b in sorted(weights)}
