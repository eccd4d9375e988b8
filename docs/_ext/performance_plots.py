"""Draws the performance page from a results file that benchmarks/run.py recorded:
the directive reads the committed JSON and renders the machine, a table, a plot or
the summary. It never runs a benchmark, so every figure on the page is the file's.

    .. performance:: performance/<machine>-<date>.json
       :part: machine | summary | statevector | families | qaoa | conversion | table | fits | speedup
              | growth | statevector-plot | floor

Every figure is the median over the rounds of the run, followed by its spread
(least to greatest round) where there is room; a figure whose spread exceeds its
value is marked with a dagger.
"""

import io
import json
import math
import re
import textwrap
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import directives
from docutils.statemachine import StringList
from sphinx.util.docutils import SphinxDirective

TEXT_PARTS = ("machine", "summary", "statevector", "families", "qaoa", "conversion", "table", "fits")
PLOT_PARTS = ("speedup", "growth", "statevector-plot", "floor")
PARTS = TEXT_PARTS + PLOT_PARTS
OURS_COLOUR = "#c0392b"
PEER_COLOURS = {"qulacs": "#1f77b4", "qiskit-aer": "#2ca02c", "qiskit": "#9467bd", "numpy": "#8c564b",
                "vesko_core_arrays": "#e67e22"}

# Plots are drawn at their natural size for the page's text column (furo: 46em,
# 736 px at 16 px body text), 1 pt = 4/3 px, so text of PLOT_TEXT_PT shows at
# 16 px, the size of the body text. The SVG never grows past its natural size and
# shrinks only on a narrower screen; a plot wider than the column fails the build,
# since its text would shrink below the body text.
COLUMN_PT = 552
PLOT_WIDTH_PT = 530
PLOT_TEXT_PT = 12
FLAG = "†"


# ----- words and numbers ----------------------------------------------------------------

def seconds_unit(seconds):
    for scale, unit in ((1, "s"), (1e-3, "ms"), (1e-6, "µs")):
        if abs(seconds) >= scale:
            return scale, unit
    return 1e-9, "ns"


def seconds_text(seconds, unit_of=None):
    """Three significant digits in the unit of `unit_of` (default: of the value itself)."""
    scale, unit = seconds_unit(seconds if unit_of is None else unit_of)
    return f"{seconds / scale:.3g} {unit}"


def ratio_text(ratio):
    """A speed-up as the page writes it: two significant digits below 10, whole above."""
    return f"{ratio:.2g}x" if ratio < 10 else f"{ratio:.0f}x"


def flagged(figure):
    return figure["max"] - figure["min"] > abs(figure["median"])


def spread(figure, text):
    """'median (least-greatest)' of one figure in the median's unit, marked when its
    spread exceeds it."""
    mark = FLAG if flagged(figure) else ""
    if text is seconds_text:
        scale, unit = seconds_unit(figure["median"])
        low, high = (f"{figure[key] / scale:.3g}" for key in ("min", "max"))
        return f"{figure['median'] / scale:.3g} {unit} ({low}–{high}){mark}"
    low, high = (text(figure[key]).rstrip("x") for key in ("min", "max"))
    return f"{text(figure['median'])} ({low}–{high}){mark}"


def faster_text(ratio):
    """A speed-up (peer / ours) in words: 'n x faster' or 'n x slower'."""
    return f"{ratio_text(ratio)} faster" if ratio >= 1 else f"{ratio_text(1 / ratio)} slower"


def size_text(case, entry):
    if case["size_name"] == "distance":
        return f"d = {entry['size']}"
    return f"{entry['size']} {case['size_name']}"


def sizes_text(sizes, every, name):
    """'8 to 14 qubits' for a run of consecutive sizes of the case, else a list."""
    if not sizes:
        return "no size"
    position = [every.index(s) for s in sizes]
    if len(sizes) > 2 and position == list(range(position[0], position[0] + len(sizes))):
        return f"{sizes[0]} to {sizes[-1]} {name}"
    if len(sizes) == 1:
        return f"{sizes[0]} {name}"
    return ", ".join(str(s) for s in sizes[:-1]) + f" and {sizes[-1]} {name}"


def growth_text(growth):
    if growth["fitted"] is None:
        return ""
    if growth["form"] == "2^(k n)":
        return f"2^({growth['fitted']:.2f} n), expected 2^n"
    return f"n^{growth['fitted']:.2f}, expected n^{growth['expected']}"


def case_of(record, kind=None, kernel=None):
    for case in record["cases"]:
        if (kind is None or case.get("kind") == kind) and (kernel is None or case["kernel"] == kernel):
            return case
    return None


def list_table(header, rows, widths=None):
    lines = [".. list-table::", "   :header-rows: 1"]
    if widths:
        lines.append("   :widths: " + " ".join(str(w) for w in widths))
    lines.append("")
    for row in [header] + rows:
        lines += [f"   * - {row[0]}"] + [f"     - {cell}" for cell in row[1:]]
    return lines


# ----- text parts -----------------------------------------------------------------------

def machine_lines(record):
    m = record["machine"]
    versions = ", ".join(f"{name} {version}" for name, version in m["versions"].items())
    caches = ", ".join(f"{level} {c['bytes'] >> 10:,} KiB" for level, c in m["caches"].items())
    largest = max(m["caches"].values(), key=lambda c: c["bytes"])["bytes"]
    in_cache = int(math.log2(largest // 16))
    load = m["load_average"]
    clock = {"wall": "wall time", "cpu": "the process's CPU time (user plus system, all threads), which on an "
             "idle machine equals the wall time of a call on one thread and leaves out the time other work holds "
             "the core; the two kernels that use both cores on wall time"}[record.get("clock", "wall")]
    sessions = record.get("sessions", 1)
    lines = [f":Recorded: {record['recorded']}, in {record['duration_s'] / 60:.0f} minutes "
             f"({record.get('cpu_s', record['duration_s']) / 60:.0f} minutes of CPU time)",
             f":Clock: {clock}",
             f":Rounds: {sessions} sessions, separate processes one after another, each with two to four "
             f"rounds per size; a figure joins the rounds of all sessions",
             f":CPU: {m['cpu']}, {m['cores_available']} of {m['cores']} logical processors available",
             f":Vector width: {m['simd_width_bits']} bits",
             f":Caches: {caches}; a statevector of up to {in_cache} qubits "
             f"(16 bytes per amplitude) fits in the last level",
             f":Memory bandwidth: {m['memory_bandwidth_gb_s']} GB/s (numpy copy of 256 MiB, read plus write)",
             f":Load average: {load['start']} at the start, {load['least']} to {load['greatest']} during the run "
             f"(one minute; {m['cores_available']} means both cores busy)",
             f":Versions: {versions}"]
    if m["missing_peers"]:
        lines.append(":Skipped peers: " + ", ".join(f"{k} ({v})" for k, v in m["missing_peers"].items()))
    return lines


def against_text(peer, case, key=lambda entry, peer: entry["ratios"].get(peer)):
    """'faster than P at A, even at B (the spread spans 1), slower at C' over the sizes
    of a case where P was measured."""
    every = [e["size"] for e in case["results"]]
    rows = [(e["size"], key(e, peer)) for e in case["results"] if key(e, peer)]
    groups = ((f"faster than {peer}", "faster", [size for size, f in rows if f["min"] > 1], ""),
              (f"even with {peer}", "even", [size for size, f in rows if f["min"] <= 1 <= f["max"]],
               " (the spread spans 1)"),
              (f"slower than {peer}", "slower", [size for size, f in rows if f["max"] < 1], ""))
    parts = [(first, later, f" at {sizes_text(sizes, every, case['size_name'])}{note}")
             for first, later, sizes, note in groups if sizes]
    return ", ".join((first if k == 0 else later) + where for k, (first, later, where) in enumerate(parts))


def summary_lines(record):
    """The page's headline statements, worded from the file's figures."""
    lines = []
    per_gate = case_of(record, kind="per-unit")
    loop = case_of(record, kind="qaoa")
    whole = case_of(record, kernel="run_statevector")
    conversion = case_of(record, kind="conversion")

    def against(case, peers=("qulacs", "qiskit-aer")):
        return "; ".join(against_text(peer, case) for peer in peers
                         if any(peer in e["ratios"] for e in case["results"]))

    if per_gate:
        lines.append(f"- **Per gate** (the slope over circuit lengths): {against(per_gate)}.")
    if loop:
        lines.append(f"- **The QAOA loop**, conversion to numpy included: {against(loop)}.")
        for variant in sorted({v for e in loop["results"] for v in e.get("variants", {})}):
            def of_variant(entry, peer, variant=variant):
                return entry.get("variants", {}).get(variant, {}).get("ratios", {}).get(peer)
            lines.append(f"- **The QAOA loop with** ``{variant}``: {against_text('qulacs', loop, of_variant)}.")
    if whole:
        lines.append(f"- **Whole calls** of 60 gates, result included: {against(whole)}.")
    if per_gate:
        largest = per_gate["results"][-1]
        fixed = largest["fixed"]
        if "fraction" in fixed:
            lines.append(f"- **Where the result list decides**: beside its gates, each call has a fixed cost, the "
                         f"intercept of the slope fit; at {largest['size']} qubits it is "
                         f"{seconds_text(fixed['ours']['median'])}, the time of "
                         f"{fixed['ours']['median'] / largest['ours']['median']:.0f} gates, and the contract's list "
                         f"of 2^n tuples, its tuples alone made at C speed, takes "
                         f"{fixed['fraction']['median']:.0%} of that. The peers hand back a numpy array instead.")
    if conversion:
        fastest = {}
        for entry in conversion["results"]:
            name = min(entry["ratios"], key=lambda n: entry["ratios"][n]["median"])
            fastest.setdefault(name, []).append(f"{entry['ratios'][name]['median']:.0%} at {entry['size']}")
        ways = "; ".join(f"``{name}`` ({', '.join(shares)} qubits)" for name, shares in fastest.items())
        lines.append(f"- **What to do about the conversion**: the fastest way from our result to numpy doubles "
                     f"measured here, with what it adds to the call's time: {ways}.")
    return lines


def statevector_lines(record):
    """Per size: time per gate with its spread, each peer's speed-up per gate and on the
    whole call, and our fixed cost per call against the result floor."""
    per_gate = case_of(record, kind="per-unit")
    whole = {e["size"]: e for e in case_of(record, kernel="run_statevector")["results"]}
    peers = [p for p in ("qulacs", "qiskit-aer") if any(p in e["ratios"] for e in per_gate["results"])]
    header = ["Qubits", "Ours per gate"] + [f"{p} per gate" for p in peers] + [f"{p} whole call" for p in peers] \
        + ["Our fixed cost per call", "Result floor share"]
    rows = []
    for entry in per_gate["results"]:
        row = [str(entry["size"]), spread(entry["ours"], seconds_text)]
        row += [spread(entry["ratios"][p], ratio_text) if p in entry["ratios"] else "—" for p in peers]
        call = whole.get(entry["size"], {"ratios": {}})
        row += [spread(call["ratios"][p], ratio_text) if p in call["ratios"] else "—" for p in peers]
        fixed = entry["fixed"]
        # A share of a fixed cost that the rounds cannot pin down says nothing.
        share = "fraction" in fixed and not flagged(fixed["ours"])
        row += [spread(fixed["ours"], seconds_text), f"{fixed['fraction']['median']:.0%}" if share else "—"]
        rows.append(row)
    return list_table(header, rows)


def per_amplitude_text(figure, size):
    """Seconds per gate as nanoseconds per amplitude of a state of 2^size amplitudes."""
    scale = 1e9 / 2 ** size
    return (f"{figure['median'] * scale:.2f} ({figure['min'] * scale:.2f} to {figure['max'] * scale:.2f})"
            + (FLAG if flagged(figure) else ""))


def family_lines(record):
    """Per circuit family and size: ns per amplitude per gate of ours and each peer,
    our speed-up over each, and one streaming pass over the state."""
    lines = []
    for case in record["cases"]:
        if case.get("kind") != "family":
            continue
        peers = [p for p in ("qulacs", "qiskit-aer") if any(p in e["ratios"] for e in case["results"])]
        header = ["Qubits", "Ours"] + [p for p in peers] + [f"Over {p}" for p in peers] + ["One streaming pass"]
        rows = []
        for entry in case["results"]:
            size = entry["size"]
            row = [str(size), per_amplitude_text(entry["ours"], size)]
            row += [per_amplitude_text(entry["peers"][p], size) if p in entry["peers"] else "—" for p in peers]
            row += [spread(entry["ratios"][p], ratio_text) if p in entry["ratios"] else "—" for p in peers]
            row.append(per_amplitude_text(entry["floor"]["seconds"], size) if "floor" in entry else "—")
            rows.append(row)
        lines += [f"**{case['title']}**, in ns per amplitude per gate:", ""] + list_table(header, rows) + [""]
    return lines


def qaoa_lines(record):
    loop = case_of(record, kind="qaoa")
    variants = sorted({name for e in loop["results"] for name in e.get("variants", {})})
    peers = [p for p in ("qulacs", "qiskit-aer") if any(p in e["ratios"] for e in loop["results"])]
    header = ["Qubits", "Edges, gates", "Grid", "Ours per point"] + [f"{p} speed-up" for p in peers]
    header += [f"{v} vs {p}" for v in variants for p in peers]  # as the plot's legend
    rows = []
    for entry in loop["results"]:
        per_point = {key: entry["ours"][key] / entry["points"] for key in ("median", "min", "max")}
        row = [str(entry["size"]), f"{entry['graph']['edges']}, {entry['gates']}",
               "×".join(str(g) for g in entry["grid"]), spread(per_point, seconds_text)]
        row += [spread(entry["ratios"][p], ratio_text) if p in entry["ratios"] else "—" for p in peers]
        row += [spread(entry["variants"][v]["ratios"][p], ratio_text)
                if v in entry.get("variants", {}) and p in entry["variants"][v]["ratios"] else "—"
                for v in variants for p in peers]
        rows.append(row)
    lines = list_table(header, rows)
    skipped = {reason for e in loop["results"] for reason in e["skipped"].values()}
    if skipped:
        lines += ["", "Left out of this file: " + "; ".join(sorted(skipped)) + "."]
    return lines


def conversion_lines(record):
    """Per size, our call's time, then each conversion's time as a share of it, the fastest in bold."""
    case = case_of(record, kind="conversion")
    sizes = [e["size"] for e in case["results"]]
    header = ["Conversion"] + [f"{s} qubits" for s in sizes]
    rows = [["Our call (``run_statevector``), time"] + [spread(e["ours"], seconds_text) for e in case["results"]]]
    for name in case["results"][0]["peers"]:
        cells = []
        for entry in case["results"]:
            fastest = min(entry["ratios"], key=lambda n: entry["ratios"][n]["median"])
            share = f"{entry['ratios'][name]['median']:.0%}"
            cells.append(f"**{share}**" if name == fastest else share)
        rows.append([f"``{name}``"] + cells)
    return list_table(header, rows, [52] + [12] * len(sizes))


def best_peer(entry):
    return max(entry["ratios"].items(), key=lambda item: -item[1]["median"], default=(None, None))


def table_lines(record):
    rows = []
    for case in record["cases"]:
        if case.get("kind") in ("conversion",):
            continue
        unit = f" per {case['unit']}" if case.get("unit") else ""
        for entry in case["results"]:
            name, ratio = best_peer(entry)
            rows.append([f"``{case['kernel']}``", size_text(case, entry),
                         spread(entry["ours"], seconds_text) + unit, name or "—",
                         spread(ratio, ratio_text) if ratio else "—",
                         f"{entry['floor']['fraction']['median']:.0%}" if "floor" in entry else ""])
    return list_table(["Kernel", "Size", "Ours", "Fastest peer", "Speed-up over it", "Floor reached"], rows,
                      [26, 10, 22, 12, 20, 10])


def fit_lines(record):
    rows = []
    for case in record["cases"]:
        growth = case["growth"]
        if growth["fitted"] is None:
            continue
        sizes = [str(entry["size"]) for entry in case["results"][-3:]]
        expected = "2^n" if growth["form"] == "2^(k n)" else f"n^{growth['expected']}"
        rows.append([f"``{case['kernel']}``", f"{', '.join(sizes)} {case['size_name']}",
                     growth_text(growth).split(",")[0], expected])
    return list_table(["Kernel", "Sizes fitted", "Fitted growth of our time", "Expected"], rows)


# ----- plots ----------------------------------------------------------------------------

def svg_of(figure):
    import matplotlib.pyplot as plt

    buffer = io.StringIO()
    figure.savefig(buffer, format="svg", bbox_inches="tight", pad_inches=0.05)
    plt.close(figure)
    text = buffer.getvalue()
    svg = text[text.index("<svg"):]
    head, rest = svg.split(">", 1)
    width_pt = float(re.search(r'\swidth="([\d.]+)pt"', head).group(1))
    if width_pt > COLUMN_PT:
        raise ValueError(f"a plot {width_pt:.0f} pt wide does not fit the text column ({COLUMN_PT} pt): "
                         f"its text would show smaller than the body text")
    # Natural size (pt -> px) at most; the viewBox keeps the proportions when it shrinks.
    head = re.sub(r'\s(width|height)="[^"]*"', "", head)
    return f'{head} style="width: 100%; max-width: {width_pt * 4 / 3:.0f}px; height: auto">{rest}'


def pyplot():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    plt.rcParams.update({"svg.fonttype": "none", "svg.hashsalt": "vesko-performance",
                         "font.size": PLOT_TEXT_PT, "axes.titlesize": PLOT_TEXT_PT, "axes.labelsize": PLOT_TEXT_PT,
                         "xtick.labelsize": PLOT_TEXT_PT, "ytick.labelsize": PLOT_TEXT_PT,
                         "legend.fontsize": PLOT_TEXT_PT, "axes.grid": True, "grid.alpha": 0.3})
    return plt


def legend_below(axes, columns=2):
    """The legend under the axes, clear of the data."""
    axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.22), ncol=columns, frameon=False,
                handlelength=1.6, columnspacing=1.0)


def error_bar(axes, xs, figures, **style):
    medians = [f["median"] for f in figures]
    low = [f["median"] - f["min"] for f in figures]
    high = [f["max"] - f["median"] for f in figures]
    axes.errorbar(xs, medians, yerr=[low, high], capsize=3, marker="o", markersize=4, **style)


def speedup_figure(record):
    """Speed-up over each peer at each kernel's largest size that has peers, on a log
    scale, the bar's whisker spanning the least to the greatest round; each kernel's
    bars under a heading row of its own, so the labels stay short."""
    plt = pyplot()
    rows = []  # (heading, None) or (peer, figure)
    for case in record["cases"]:
        if case.get("kind") == "conversion":
            continue
        compared = [entry for entry in case["results"] if entry["ratios"]]
        if not compared:
            continue
        entry = compared[-1]
        rows.append((f"{case['kernel']}, {size_text(case, entry)}", None))
        rows += sorted(entry["ratios"].items(), key=lambda item: item[1]["median"])
    figure, axes = plt.subplots(figsize=(PLOT_WIDTH_PT / 72, 0.3 * len(rows) + 1.0), layout="constrained")
    bars = [(y, figure_) for y, (_, figure_) in enumerate(rows) if figure_]
    medians = [f["median"] for _, f in bars]
    axes.barh([y for y, _ in bars], medians, color=["#2e86c1" if r >= 1 else "#e67e22" for r in medians],
              xerr=[[f["median"] - f["min"] for _, f in bars], [f["max"] - f["median"] for _, f in bars]],
              error_kw={"capsize": 2, "linewidth": 0.8})
    axes.set_yticks(range(len(rows)), [label if figure_ else "" for label, figure_ in rows])
    axes.tick_params(axis="y", length=0)
    for y, (label, figure_) in enumerate(rows):
        if figure_ is None:
            axes.text(0.0, y, label, transform=axes.get_yaxis_transform(), ha="left", va="center",
                      fontweight="bold")
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.axvline(1.0, color="black", linewidth=0.8)
    axes.set_xlabel("peer time / our time (right of 1: ours is faster)")
    for y, f in bars:
        axes.text(f["max"], y, " " + ratio_text(f["median"]), va="center")
    axes.set_xlim(min(f["min"] for _, f in bars) / 2, max(f["max"] for _, f in bars) * 8)
    axes.grid(axis="y", visible=False)
    return figure


def growth_figure(record):
    """Median time against size for every kernel, ours and the peers, with the spread of
    the rounds as whiskers and our fitted growth dotted: one panel per kernel."""
    plt = pyplot()
    cases = [case for case in record["cases"] if len(case["results"]) > 1 and case.get("kind") != "conversion"]
    figure, grid = plt.subplots(len(cases), 1, figsize=(PLOT_WIDTH_PT / 72, 3.8 * len(cases)), squeeze=False,
                               layout="constrained")
    for axes, case in zip(grid.flat, cases):
        sizes = [entry["size"] for entry in case["results"]]
        peers = sorted({peer for entry in case["results"] for peer in entry["peers"]})
        # A QAOA loop's grid shrinks as the size grows: its time per angle pair is what compares.
        per = {entry["size"]: entry.get("points", 1) for entry in case["results"]}

        def scaled(size, figure):
            return {key: figure[key] / per[size] for key in ("median", "min", "max")}

        for peer in peers:
            points = [(e["size"], scaled(e["size"], e["peers"][peer])) for e in case["results"] if peer in e["peers"]]
            error_bar(axes, [p[0] for p in points], [p[1] for p in points], linewidth=1, linestyle="--",
                      label=peer, color=PEER_COLOURS.get(peer))
        error_bar(axes, sizes, [scaled(e["size"], e["ours"]) for e in case["results"]], linewidth=2.2,
                  color=OURS_COLOUR, label="vesko_core")
        growth = case["growth"]
        ours = [entry["ours"]["median"] for entry in case["results"]]
        if growth["fitted"] is not None:
            k, last = growth["fitted"], sizes[-1]
            if growth["form"] == "2^(k n)":
                fit = [ours[-1] * 2.0 ** (k * (s - last)) for s in sizes]
            else:
                fit = [ours[-1] * (s / last) ** k for s in sizes]
            axes.plot(sizes, fit, color="black", linewidth=0.8, linestyle=":",
                      label="fit: " + growth_text(growth).split(",")[0])
        axes.set_yscale("log")
        if growth["form"] == "n^k":
            axes.set_xscale("log", base=2)
        axes.set_xticks(sizes, [str(s) for s in sizes])
        axes.minorticks_off()
        axes.set_title(textwrap.fill(case["title"], 60))
        axes.set_xlabel(case["size_name"])
        unit = case.get("unit") or ("angle pair" if case.get("kind") == "qaoa" else "call")
        axes.set_ylabel(f"seconds per {unit}")
        legend_below(axes)
    return figure


def statevector_figure(record):
    """Speed-up against qubits over each statevector peer: per gate, whole call, QAOA loop."""
    plt = pyplot()
    panels = [(case_of(record, kind="per-unit"), "Per gate (slope over circuit lengths)"),
              (case_of(record, kernel="run_statevector"), "Whole call of 60 gates, result included"),
              (case_of(record, kind="qaoa"), "QAOA loop, conversion to numpy included")]
    panels = [(case, title) for case, title in panels if case]
    figure, grid = plt.subplots(len(panels), 1, figsize=(PLOT_WIDTH_PT / 72, 3.8 * len(panels)), squeeze=False,
                               layout="constrained")
    for axes, (case, title) in zip(grid.flat, panels):
        sizes = [e["size"] for e in case["results"]]
        for peer in ("qulacs", "qiskit-aer"):
            points = [(e["size"], e["ratios"][peer]) for e in case["results"] if peer in e["ratios"]]
            if points:
                error_bar(axes, [p[0] for p in points], [p[1] for p in points], color=PEER_COLOURS[peer],
                          label=f"vs {peer}")
        for variant in sorted({v for e in case["results"] for v in e.get("variants", {})}):
            points = [(e["size"], e["variants"][variant]["ratios"]["qulacs"]) for e in case["results"]
                      if "qulacs" in e.get("variants", {}).get(variant, {}).get("ratios", {})]
            if points:
                error_bar(axes, [p[0] for p in points], [p[1] for p in points], linestyle="--",
                          color=PEER_COLOURS["vesko_core_arrays"], label=f"{variant} vs qulacs")
        axes.axhline(1.0, color="black", linewidth=0.8)
        axes.set_yscale("log")
        axes.set_xticks(sizes, [str(s) for s in sizes])
        axes.minorticks_off()
        axes.set_title(title)
        axes.set_xlabel("qubits")
        axes.set_ylabel("speed-up (above 1: ours faster)")
        legend_below(axes)
    return figure


def floor_figure(record):
    """Fraction of the known floor that each size reaches, whiskers over the rounds."""
    plt = pyplot()
    cases = [case for case in record["cases"] if any("floor" in entry for entry in case["results"])]
    figure, grid = plt.subplots(len(cases), 1, figsize=(PLOT_WIDTH_PT / 72, 2.6 * len(cases)), squeeze=False,
                               layout="constrained")
    for axes, case in zip(grid.flat, cases):
        entries = [e for e in case["results"] if "floor" in e]
        positions = range(len(entries))
        fractions = [e["floor"]["fraction"] for e in entries]
        axes.bar(positions, [f["median"] for f in fractions], 0.7, color="#2e86c1",
                 yerr=[[f["median"] - f["min"] for f in fractions], [f["max"] - f["median"] for f in fractions]],
                 error_kw={"capsize": 2, "linewidth": 0.8})
        axes.axhline(1.0, color="black", linewidth=0.8)
        axes.set_xticks(positions, [str(e["size"]) for e in entries])
        axes.set_xlabel(case["size_name"])
        axes.set_ylabel("floor / ours")
        axes.set_title(case["kernel"] + (f" (per {case['unit']})" if case.get("unit") else ""))
    return figure


FIGURES = {"speedup": speedup_figure, "growth": growth_figure, "statevector-plot": statevector_figure,
           "floor": floor_figure}
TEXTS = {"machine": machine_lines, "summary": summary_lines, "statevector": statevector_lines, "families": family_lines,
         "qaoa": qaoa_lines, "conversion": conversion_lines, "table": table_lines, "fits": fit_lines}


class PerformanceResults(SphinxDirective):
    required_arguments = 1
    option_spec = {"part": lambda value: directives.choice(value, PARTS)}

    def run(self):
        relative, path = self.env.relfn2path(self.arguments[0], self.env.docname)
        self.env.note_dependency(relative)
        record = json.loads(Path(path).read_text())
        part = self.options.get("part", "table")
        if part in FIGURES:
            try:
                svg = svg_of(FIGURES[part](record))
            except ValueError as error:
                raise self.error(f"performance {part}: {error}")
            return [nodes.raw("", f'<figure class="performance-plot">{svg}</figure>', format="html")]
        container = nodes.container()
        self.state.nested_parse(StringList(TEXTS[part](record), source=path), self.content_offset, container)
        return container.children


def setup(app):
    app.add_directive("performance", PerformanceResults)
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
