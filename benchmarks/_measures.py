"""The two ways the harness measures one kernel at one size.

- `Calls`: whole calls of ours, of each peer, of our variants and of the floor,
  side by side in rounds; speed-ups are peer / ours within each round.
- `Slope`: time per unit of work (per gate) as the least-squares slope of call
  time over several lengths of the work, fitted round by round, so the call's
  fixed cost (argument and result conversion) drops out and no difference of two
  noisy times can make a figure near zero.

`measure` returns the raw result of one session: `series`, every figure's values
round by round (nested dicts of lists), and `facts`. The sessions of a run are
separate processes spread over its length; `merge` joins their rounds, and
`entry_of` makes the entry run.py writes: every figure a `summary` over all
rounds (median, quartiles, least and greatest round), a figure whose rounds spread
wider than its value flagged.
"""

from _timing import CLOCKS, fit_line, per_round, side_by_side, spread_exceeds_value, summary

# Per-unit figures below this are not measurements: the slope came out of the noise.
LEAST_PER_UNIT_SECONDS = 1e-9


class Settings:
    """Rounds per size (at most `rounds`; after `min_rounds`, none past `budget` seconds),
    the least length of one sample, and the clock ("wall" or "cpu", see _timing)."""

    def __init__(self, rounds, min_rounds, budget, sample_seconds=0.02, clock="wall"):
        self.rounds, self.min_rounds, self.budget, self.sample_seconds = rounds, min_rounds, budget, sample_seconds
        self.clock = clock

    def timed(self, calls, log=None, fair_first=True):
        return side_by_side(calls, self.rounds, self.min_rounds, self.budget, self.sample_seconds, log,
                            CLOCKS[self.clock], fair_first)


def ratio(peer, ours):
    return peer / ours


class Calls:
    """`ours`, `peers` (name -> callable), `variants` (other ways of ours, name ->
    callable) and `floor` (a callable or None), each one whole call; `extra`, facts
    of the case written into its entry."""

    def __init__(self, ours, peers, floor=None, variants=None, extra=None):
        self.ours, self.peers, self.floor, self.variants = ours, dict(peers), floor, dict(variants or {})
        self.extra = dict(extra or {})

    def measure(self, settings, excluded=(), log=None):
        peers = {name: call for name, call in self.peers.items() if name not in excluded}
        calls = {"ours": self.ours, **{("peer", k): v for k, v in peers.items()},
                 **{("variant", k): v for k, v in self.variants.items()}}
        if self.floor is not None:
            calls["floor"] = self.floor
        samples = settings.timed(calls, log)
        ours = samples["ours"]
        series = {"ours": ours,
                  "peers": {name: samples[("peer", name)] for name in peers},
                  "ratios": {name: per_round(ratio, samples[("peer", name)], ours) for name in peers}}
        if self.variants:
            series["variants"] = {
                name: {"seconds": samples[("variant", name)],
                       "ratios": {peer: per_round(ratio, samples[("peer", peer)], samples[("variant", name)])
                                  for peer in peers}}
                for name in self.variants}
        if self.floor is not None:
            series["floor"] = {"seconds": samples["floor"], "fraction": per_round(ratio, samples["floor"], ours)}
        call_seconds = {name: summary(samples[("peer", name)])["median"] for name in peers}
        return {"series": series, "facts": dict(self.extra), "call_seconds": call_seconds}


class Slope:
    """Per unit of work: `runs` maps each simulator's name ("ours" first) to a function
    of the length returning the callable of one call of that length. `unit_floor` is
    the least time of one unit (a callable timed once per round); `fixed_floor` the
    least time of the call's fixed part (its result's objects), compared with our
    fitted intercept."""

    def __init__(self, lengths, runs, unit_floor=None, fixed_floor=None):
        self.lengths, self.runs = list(lengths), runs
        self.unit_floor, self.fixed_floor = unit_floor, fixed_floor

    def measure(self, settings, excluded=(), log=None):
        names = [name for name in self.runs if name not in excluded]
        calls = {(name, length): self.runs[name](length) for name in names for length in self.lengths}
        if self.unit_floor is not None:
            calls["unit floor"] = self.unit_floor
        if self.fixed_floor is not None:
            calls["fixed floor"] = self.fixed_floor
        # A slope's points come from one round each. The first run of the largest
        # states costs more than later ones (the process's memory grows to them), and
        # counted as round one it would tilt that round's line, below zero at 24
        # qubits: warm-up runs are left out here.
        samples = settings.timed(calls, log, fair_first=False)
        rounds = len(samples[(names[0], self.lengths[0])])
        fits = {name: [fit_line(self.lengths, [samples[(name, length)][r] for length in self.lengths])
                       for r in range(rounds)] for name in names}
        slopes = {name: [fit[0] for fit in fits[name]] for name in names}
        ours, intercepts = slopes["ours"], [fit[1] for fit in fits["ours"]]
        peers = [name for name in names if name != "ours"]
        series = {"ours": ours,
                  "peers": {name: slopes[name] for name in peers},
                  "ratios": {name: per_round(ratio, slopes[name], ours) for name in peers},
                  "fixed": {"ours": intercepts},
                  # Every (length, seconds) point, for one fit over all rounds.
                  "points": {name: [[length, t] for length in self.lengths for t in samples[(name, length)]]
                             for name in names}}
        if self.unit_floor is not None:
            series["floor"] = {"seconds": samples["unit floor"],
                               "fraction": per_round(ratio, samples["unit floor"], ours)}
        if self.fixed_floor is not None:
            series["fixed"]["floor"] = samples["fixed floor"]
            series["fixed"]["fraction"] = per_round(ratio, samples["fixed floor"], intercepts)
        longest = self.lengths[-1]
        call_seconds = {name: summary(samples[(name, longest)])["median"] for name in peers}
        return {"series": series, "facts": {"lengths": self.lengths}, "call_seconds": call_seconds}


def merge_series(first, second):
    """The rounds of two sessions joined, figure by figure (a figure one lacks is kept)."""
    if isinstance(first, list):
        return first + second
    return {key: merge_series(first[key], second[key]) if key in first and key in second
            else first.get(key, second.get(key)) for key in {**first, **second}}


def merge(raws):
    """One raw result of several sessions' raw results of the same kernel and size."""
    merged = {"series": raws[0]["series"], "facts": dict(raws[0]["facts"]), "sessions": len(raws)}
    for raw in raws[1:]:
        merged["series"] = merge_series(merged["series"], raw["series"])
        skipped = {**merged["facts"].get("skipped", {}), **raw["facts"].get("skipped", {})}
        merged["facts"].update(raw["facts"])
        merged["facts"]["skipped"] = skipped  # left out in any session
    return merged


def summaries(series):
    return {key: summaries(value) if isinstance(value, dict) else summary(value)
            for key, value in series.items() if key != "points"}


def flags_of(entry, per_unit=False):
    """The figures of an entry whose spread exceeds their value, and (per unit of work)
    those below the least time a measurement can resolve."""
    figures = [("ours", entry["ours"])]
    figures += [(f"{name} speed-up", figure) for name, figure in entry["ratios"].items()]
    figures += [(f"{name} per unit" if per_unit else name, figure) for name, figure in entry["peers"].items()]
    for name, variant in entry.get("variants", {}).items():
        figures.append((name, variant["seconds"]))
        figures += [(f"{peer} speed-up over {name}", figure) for peer, figure in variant["ratios"].items()]
    if "floor" in entry:
        figures.append(("floor fraction", entry["floor"]["fraction"]))
    flags = [f"{label}: spread {figure['min']:.3g} to {figure['max']:.3g} exceeds its value {figure['median']:.3g}"
             for label, figure in figures if spread_exceeds_value(figure)]
    if per_unit:
        timed = [("ours", entry["ours"])] + list(entry["peers"].items())
        flags += [f"{label}: {figure['median']:.3g} s per unit is below {LEAST_PER_UNIT_SECONDS:g} s"
                  for label, figure in timed if figure["median"] < LEAST_PER_UNIT_SECONDS]
    return flags


def entry_of(raw, per_unit=False):
    """The entry of the results file: every figure summarised over all rounds, the fits
    over all points of a slope, the flags, and the facts."""
    entry = {**summaries(raw["series"]), **raw["facts"]}
    if "points" in raw["series"]:
        entry["fit"] = {}
        for name, points in raw["series"]["points"].items():
            slope, intercept, stderr = fit_line([p[0] for p in points], [p[1] for p in points])
            entry["fit"][name] = {"slope": slope, "stderr": stderr, "intercept": intercept}
    entry["sessions"] = raw.get("sessions", 1)
    entry["flags"] = flags_of(entry, per_unit)
    return entry
