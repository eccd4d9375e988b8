"""The performance figures users read: every speed-up the README quotes matches the
recorded results file the performance page draws, no docs page types a figure of
its own, the file holds what the page needs, and the harness's measures cannot
report a figure that noise made."""

import json
import re
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "benchmarks"))

import _measures  # noqa: E402
import _timing  # noqa: E402

DIRECTIVE = re.compile(r"^\.\. performance:: (\S+)$", re.MULTILINE)
# A quoted speed-up: "13x faster than dimod<!-- figure: qubo_energy_spectrum, 20, dimod -->", or
# one of another way of ours against a peer ("..., 12, qulacs, vesko_core_arrays -->").
FIGURE = re.compile(r"(?P<value>\d+(?:\.\d+)?)x (?P<sense>faster|slower)(?P<between>[^<]*?)"
                    r"<!-- figure: (?P<kernel>[^,]+), (?P<size>\d+), (?P<peer>[\w-]+)(?:, (?P<variant>\w+))? -->")
ANY_FIGURE = re.compile(r"\d+(?:\.\d+)?\s?[x×](?=\W)")
SPEED_UP = re.compile(r"\d+(?:\.\d+)?\s?(?:[x×]|times)\s+(?:faster|slower|(?:of )?(?:their|the peer's) time)")


def recorded_path():
    paths = set(DIRECTIVE.findall((ROOT / "docs" / "performance.rst").read_text(encoding="utf-8")))
    assert len(paths) == 1, f"the performance page draws from one file, not {sorted(paths)}"
    return ROOT / "docs" / paths.pop()


@pytest.fixture(scope="module")
def record():
    return json.loads(recorded_path().read_text(encoding="utf-8"))


def readme_performance():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    return text.split("\n## Performance\n", 1)[1].split("\n## ", 1)[0]


def entry_of(record, kernel, size):
    case = next((c for c in record["cases"] if c["kernel"] == kernel), None)
    assert case is not None, f"no kernel {kernel!r} in the recorded file"
    entry = next((e for e in case["results"] if e["size"] == size), None)
    assert entry is not None, f"{kernel} has no size {size} in the recorded file"
    return entry


def test_the_readme_names_the_file_the_page_draws():
    assert f"`docs/{recorded_path().relative_to(ROOT / 'docs')}`" in readme_performance()


def test_every_speed_up_the_readme_quotes_is_the_recorded_median(record):
    section = readme_performance()
    quoted = list(FIGURE.finditer(section))
    assert quoted, "the README's performance section quotes no figure"
    assert len(ANY_FIGURE.findall(section)) == len(quoted), "a figure without its <!-- figure: ... --> marker"
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    assert len(SPEED_UP.findall(readme)) == len(SPEED_UP.findall(section)), "a speed-up outside ## Performance"
    wrong = []  # every mismatch at once, so that one edit after a re-recording fixes them all
    for match in quoted:
        entry = entry_of(record, match["kernel"], int(match["size"]))
        if match["variant"]:
            entry = entry["variants"][match["variant"]]
        ratio = entry["ratios"][match["peer"]]["median"]
        sense = "faster" if ratio >= 1 else "slower"
        shown = ratio if sense == "faster" else 1 / ratio
        expected = f"{shown:.{len(match['value'].partition('.')[2])}f}x {sense}"
        if f"{match['value']}x {match['sense']}" != expected:
            wrong.append(f"{match[0]!r} should read {expected!r} (recorded median speed-up {ratio:.4g})")
    assert not wrong, "\n".join(wrong)


def test_docs_pages_type_no_speed_up_of_their_own():
    # The performance page's figures are drawn from the file by its directive.
    for page in sorted((ROOT / "docs").rglob("*.rst")):
        typed = SPEED_UP.findall(page.read_text(encoding="utf-8"))
        assert typed == [], f"{page.relative_to(ROOT)} types {typed}: draw it from the results file"


def test_the_file_holds_what_the_page_draws(record):
    assert {"L1d", "L2", "L3"} <= set(record["machine"]["caches"])
    assert {"start", "least", "greatest"} <= set(record["machine"]["load_average"])
    kinds = {case.get("kind"): case for case in record["cases"]}
    for kind in ("per-unit", "qaoa", "conversion"):
        assert kind in kinds, f"no {kind} case"
    whole = next(c for c in record["cases"] if c["kernel"] == "run_statevector")
    for case in (whole, kinds["per-unit"]):
        assert [e["size"] for e in case["results"]] == list(range(8, 25, 2)), case["kernel"]
    assert all({"qulacs", "qiskit-aer"} <= set(e["ratios"]) for e in kinds["qaoa"]["results"])
    for entry in kinds["per-unit"]["results"]:
        for figure in [entry["ours"], *entry["peers"].values()]:
            assert figure["median"] >= _measures.LEAST_PER_UNIT_SECONDS, entry["size"]


@pytest.mark.parametrize(
    "ours, peer, flagged",
    [
        # 5 s of fixed cost, 2 ms per gate for ours and 3 ms for the peer, a little noise:
        # the slope finds the gate time however large the fixed cost.
        ([(5.0, 2e-3, 0.01), (5.1, 2e-3, -0.01), (4.9, 2e-3, 0.0)], [(0.1, 3e-3, 0.0)] * 3, []),
        # Noise as large as the gates' whole share: per-round slopes scatter past their median.
        ([(5.0, 2e-5, 0.3), (5.0, 2e-5, -0.3), (5.0, 2e-5, 0.0)], [(0.1, 3e-3, 0.0)] * 3,
         ["ours", "qulacs speed-up"]),
    ],
)
def test_time_per_unit_is_the_slope_and_noise_is_flagged(monkeypatch, ours, peer, flagged):
    lengths = [30, 90, 150]

    def samples(calls, *args, **kwargs):
        out = {}
        for key in calls:
            name, length = key if isinstance(key, tuple) else (key, None)
            rounds = ours if name == "ours" else peer
            # The noise lands on the longest call only, so it tilts the slope.
            out[key] = [fixed + per * (length or 1) + (noise if length == lengths[-1] else 0.0)
                        for fixed, per, noise in rounds]
        return out

    monkeypatch.setattr(_measures, "side_by_side", samples)
    slope = _measures.Slope(lengths, {"ours": lambda length: None, "qulacs": lambda length: None})
    entry = _measures.entry_of(slope.measure(_measures.Settings(3, 3, 0.0)), per_unit=True)
    if not flagged:
        assert entry["ours"]["median"] == pytest.approx(2e-3, rel=0.1)
        assert entry["ratios"]["qulacs"]["median"] == pytest.approx(1.5, rel=0.1)
        assert entry["fixed"]["ours"]["median"] == pytest.approx(5.0, rel=0.05)
    assert [flag.split(":")[0] for flag in entry["flags"]] == flagged


def test_a_per_unit_time_below_a_nanosecond_is_flagged():
    tiny = _timing.summary([2e-10, 3e-10, 4e-10])
    entry = {"ours": tiny, "peers": {}, "ratios": {}}
    assert any("below 1e-09 s" in flag for flag in _measures.flags_of(entry, per_unit=True))


def test_side_by_side_rotates_the_order_and_keeps_every_round():
    order = []
    calls = {name: (lambda name=name: order.append(name)) for name in ("a", "b", "c")}
    samples = _timing.side_by_side(calls, rounds=3, min_rounds=3, budget=0.0, sample_seconds=0.0)
    assert {name: len(values) for name, values in samples.items()} == {"a": 3, "b": 3, "c": 3}
    # After one warm-up call each: rounds a b c, b c a, c a b.
    assert order[3:] == list("abcbcacab")


def test_sessions_join_their_rounds_and_what_each_left_out():
    first = {"series": {"ours": [1.0, 1.1], "peers": {"q": [2.0, 2.2]}, "ratios": {"q": [2.0, 2.0]}},
             "facts": {"skipped": {"a": "slow"}}}
    second = {"series": {"ours": [1.2], "peers": {}, "ratios": {}}, "facts": {"skipped": {"q": "slow"}}}
    entry = _measures.entry_of(_measures.merge([first, second]))
    assert (entry["ours"]["rounds"], entry["ours"]["median"], entry["ratios"]["q"]["rounds"]) == (3, 1.1, 2)
    assert (entry["skipped"], entry["sessions"]) == ({"a": "slow", "q": "slow"}, 2)


@pytest.mark.parametrize("fair_first, first_round, long_runs", [(True, 3.0, 2), (False, 1.0, 3)])
def test_a_long_calls_warm_up_run_is_its_first_round_unless_left_out(fair_first, first_round, long_runs):
    now, runs = [0.0], {"long": 0, "short": 0}

    def taking(name, seconds, first=None):
        def call():
            runs[name] += 1
            now[0] += first if first is not None and runs[name] == 1 else seconds
        return call

    # The long call's first run costs three times a later one's.
    calls = {"long": taking("long", 1.0, first=3.0), "short": taking("short", 0.125)}
    samples = _timing.side_by_side(calls, rounds=2, min_rounds=2, budget=0.0, sample_seconds=0.0,
                                   clock=lambda: now[0], fair_first=fair_first)
    assert samples == {"long": [first_round, 1.0], "short": [0.125, 0.125]}
    assert runs == {"long": long_runs, "short": 3}


def test_a_slope_leaves_warm_up_runs_out(monkeypatch):
    # A first run that costs more, counted, would tilt its round's line (below zero
    # at 24 qubits, where the first run of the shortest circuit paid for new memory).
    asked = []

    def samples(calls, *args, **kwargs):
        asked.append(args[-1] if len(args) >= 7 else kwargs.get("fair_first", True))
        return {key: [1.0 + 1e-3 * (key[1] if isinstance(key, tuple) else 1)] * 3 for key in calls}

    monkeypatch.setattr(_measures, "side_by_side", samples)
    slope = _measures.Slope([30, 90, 150], {"ours": lambda length: None})
    _measures.entry_of(slope.measure(_measures.Settings(3, 3, 0.0)), per_unit=True)
    assert asked == [False]
