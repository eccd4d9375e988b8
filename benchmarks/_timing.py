"""Shared timing helpers for the benchmark scripts.

`best_of` is the quick measure of the small scripts. The harness (run.py) uses
`side_by_side`: every round times one sample of each call, in an order rotated
from round to round, so load from other work on the machine falls on all of them
alike, and a ratio is taken within each round. A figure is the median over the
rounds, stated with the least and greatest round (`summary`).
"""

import math
import statistics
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


def summary(values):
    """Median, quartiles and extremes of a figure's values over the rounds."""
    ordered = sorted(values)
    if len(ordered) > 1:
        q1, _, q3 = statistics.quantiles(ordered, n=4, method="inclusive")
    else:
        q1 = q3 = ordered[0]
    return {"median": statistics.median(ordered), "min": ordered[0], "q1": q1, "q3": q3, "max": ordered[-1],
            "rounds": len(ordered)}


def spread_exceeds_value(figure):
    """True when the rounds spread wider than the figure itself: the figure says nothing."""
    return figure["max"] - figure["min"] > abs(figure["median"])


def per_round(function, *series):
    """`function` applied round by round to figures measured in the same rounds."""
    return [function(*values) for values in zip(*series)]


CLOCKS = {"wall": time.perf_counter, "cpu": time.process_time}


def time_sample(call, number, clock=time.perf_counter):
    """Seconds per call of `number` calls in a row; the last result is freed outside the span."""
    result = None
    start = clock()
    for _ in range(number):
        del result
        result = call()
    elapsed = clock() - start
    del result
    return elapsed / number


def calls_per_sample(call, sample_seconds, clock=time.perf_counter):
    """Runs `call` once (it warms caches and allocators up) and returns how many calls in a
    row make one sample of at least `sample_seconds`, and that first call's time."""
    first = time_sample(call, 1, clock)
    return max(1, math.ceil(sample_seconds / max(first, 1e-9))), first


# A call at least this long is a fair sample on its first run (its state and result
# are fresh memory on every run alike), so its warm-up run counts as round one.
FAIR_FIRST_SECONDS = 0.5


def side_by_side(calls, rounds, min_rounds, budget, sample_seconds=0.02, log=None, clock=time.perf_counter,
                 fair_first=True):
    """Seconds per call of every callable in `calls` (name -> callable), one list each,
    measured in rounds on `clock`: each round times one sample of every call, the
    order rotated from round to round. Stops after `rounds` rounds, or after
    `min_rounds` once `budget` seconds (wall time) are spent. A sample of a fast call
    is several calls in a row, together at least `sample_seconds`. With `fair_first`
    off, warm-up runs never count as a round."""
    names = list(calls)
    warm_up = {name: calls_per_sample(calls[name], sample_seconds, clock) for name in names}
    numbers = {name: number for name, (number, _) in warm_up.items()}
    samples = {name: [] for name in names}
    start = time.perf_counter()
    if fair_first and any(first >= FAIR_FIRST_SECONDS for _, first in warm_up.values()):
        for name in names:
            first = warm_up[name][1]
            fair = first >= FAIR_FIRST_SECONDS
            samples[name].append(first if fair else time_sample(calls[name], numbers[name], clock))
    for round_number in range(len(samples[names[0]]), rounds):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            samples[name].append(time_sample(calls[name], numbers[name], clock))
        if log:
            log(round_number, samples)
        if round_number + 1 >= min_rounds and time.perf_counter() - start > budget:
            break
    return samples


def fit_line(xs, ys):
    """Least-squares line through the points: (slope, intercept, standard error of the slope)."""
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx
    intercept = my - slope * mx
    residual = sum((y - intercept - slope * x) ** 2 for x, y in zip(xs, ys))
    stderr = math.sqrt(residual / (len(xs) - 2) / sxx) if len(xs) > 2 else float("nan")
    return slope, intercept, stderr
