"""Shared timing helpers for the benchmark scripts: best of several runs, since
other work on the machine makes single timings noisy."""

import time


def best_of(function, repeats=5):
    """Best wall time of `function()`; its result is freed outside the timed span."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - start)
        del result
    return best


def ms(seconds):
    return f"{seconds * 1e3:9.2f} ms"
