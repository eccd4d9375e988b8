"""Draws the performance page from a results file that benchmarks/run.py recorded:
the directive reads the committed JSON and renders the machine, the table or one
of the plots. It never runs a benchmark.

    .. performance:: performance/<machine>-<date>.json
       :part: machine | table | fits | speedup | growth | floor
"""

import io
import json
import math
import re
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import directives
from docutils.statemachine import StringList
from sphinx.util.docutils import SphinxDirective

PARTS = ("machine", "table", "fits", "speedup", "growth", "floor")
OURS_COLOUR = "#c0392b"


def best_peer(entry):
    return min(entry["peers"].items(), key=lambda item: item[1]["best"], default=(None, None))


def seconds_text(seconds):
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} µs"


def size_text(case, entry):
    if case["size_name"] == "distance":
        return f"d = {entry['size']}"
    return f"{entry['size']} {case['size_name']}"


def growth_text(growth):
    if growth["fitted"] is None:
        return ""
    if growth["form"] == "2^(k n)":
        return f"2^({growth['fitted']:.2f} n), expected 2^n"
    return f"n^{growth['fitted']:.2f}, expected n^{growth['expected']}"


def machine_lines(record):
    m = record["machine"]
    versions = ", ".join(f"{name} {version}" for name, version in m["versions"].items())
    lines = [f":Recorded: {record['recorded']}",
             f":CPU: {m['cpu']}, {m['cores_available']} of {m['cores']} logical processors available",
             f":Vector width: {m['simd_width_bits']} bits",
             f":Memory bandwidth: {m['memory_bandwidth_gb_s']} GB/s (numpy copy of 256 MiB, read plus write)",
             f":Versions: {versions}"]
    if m["missing_peers"]:
        lines.append(":Skipped peers: " + ", ".join(f"{k} ({v})" for k, v in m["missing_peers"].items()))
    return lines


def table_lines(record):
    lines = [".. list-table::", "   :header-rows: 1", "   :widths: 30 8 12 18 12 10 10", "",
             "   * - Kernel", "     - Size", "     - Ours (best)", "     - Best peer", "     - Its time",
             "     - Speed-up", "     - Floor reached"]
    for case in record["cases"]:
        for entry in case["results"]:
            name, timing = best_peer(entry)
            lines += [f"   * - ``{case['kernel']}``", f"     - {size_text(case, entry)}",
                      f"     - {seconds_text(entry['ours']['best'])}", f"     - {name or '—'}",
                      f"     - {seconds_text(timing['best']) if timing else '—'}",
                      f"     - {timing['best'] / entry['ours']['best']:.2f}x" if timing else "     - —",
                      f"     - {entry['floor']['fraction']:.0%}" if "floor" in entry else "     -"]
    return lines


def fit_lines(record):
    lines = [".. list-table::", "   :header-rows: 1", "", "   * - Kernel", "     - Sizes fitted",
             "     - Fitted growth of our time", "     - Expected"]
    for case in record["cases"]:
        growth = case["growth"]
        if growth["fitted"] is None:
            continue
        sizes = [str(entry["size"]) for entry in case["results"][-3:]]
        expected = "2^n" if growth["form"] == "2^(k n)" else f"n^{growth['expected']}"
        fitted = growth_text(growth).split(",")[0]
        lines += [f"   * - ``{case['kernel']}``", f"     - {', '.join(sizes)} {case['size_name']}",
                  f"     - {fitted}", f"     - {expected}"]
    return lines


def svg_of(figure):
    import matplotlib.pyplot as plt

    buffer = io.StringIO()
    figure.savefig(buffer, format="svg", bbox_inches="tight")
    plt.close(figure)
    text = buffer.getvalue()
    svg = text[text.index("<svg"):]
    # Scale with the page: the viewBox keeps the proportions once the fixed size goes.
    head, rest = svg.split(">", 1)
    head = re.sub(r'\s(width|height)="[^"]*"', "", head)
    return f'{head} width="100%">{rest}'


def pyplot():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    plt.rcParams.update({"svg.fonttype": "none", "svg.hashsalt": "vesko-performance", "font.size": 9,
                         "axes.grid": True, "grid.alpha": 0.3})
    return plt


def speedup_figure(record):
    """Speed-up over each peer at each kernel's largest size that has peers, on a log scale."""
    plt = pyplot()
    rows = []
    for case in record["cases"]:
        compared = [entry for entry in case["results"] if entry["ratios"]]
        if not compared:
            continue
        entry = compared[-1]
        for peer, ratio in sorted(entry["ratios"].items(), key=lambda item: item[1]):
            rows.append((f"{case['kernel']} ({size_text(case, entry)})", peer, ratio))
    plt.rcParams["font.size"] = 11
    figure, axes = plt.subplots(figsize=(7.5, 0.34 * len(rows) + 1.0))
    labels = [f"{kernel}  vs {peer}" for kernel, peer, _ in rows]
    ratios = [ratio for _, _, ratio in rows]
    colours = ["#2e86c1" if ratio >= 1 else "#e67e22" for ratio in ratios]
    axes.barh(range(len(rows)), ratios, color=colours)
    axes.set_yticks(range(len(rows)), labels)
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.axvline(1.0, color="black", linewidth=0.8)
    axes.set_xlabel("speed-up of vesko_core (peer time / our time; right of 1: ours is faster)")
    for y, ratio in enumerate(ratios):
        axes.text(ratio, y, f" {ratio:.3g}x" if ratio < 100 else f" {ratio:.0f}x", va="center", fontsize=9)
    return figure


def growth_figure(record):
    """Time against size for every kernel: ours, the peers, and our fitted growth."""
    plt = pyplot()
    cases = [case for case in record["cases"] if len(case["results"]) > 1]
    columns = 2
    rows = math.ceil(len(cases) / columns)
    figure, grid = plt.subplots(rows, columns, figsize=(7.5, 2.8 * rows), squeeze=False)
    for axes, case in zip(grid.flat, cases):
        sizes = [entry["size"] for entry in case["results"]]
        peers = sorted({peer for entry in case["results"] for peer in entry["peers"]})
        for peer in peers:
            points = [(e["size"], e["peers"][peer]["best"]) for e in case["results"] if peer in e["peers"]]
            axes.plot(*zip(*points), marker="o", markersize=3, linewidth=1, linestyle="--", label=peer)
        ours = [entry["ours"]["best"] for entry in case["results"]]
        axes.plot(sizes, ours, marker="o", markersize=4, linewidth=2.2, color=OURS_COLOUR, label="vesko_core")
        growth = case["growth"]
        if growth["fitted"] is not None:
            k, last = growth["fitted"], sizes[-1]
            if growth["form"] == "2^(k n)":
                fit = [ours[-1] * 2.0 ** (k * (s - last)) for s in sizes]
            else:
                fit = [ours[-1] * (s / last) ** k for s in sizes]
            axes.plot(sizes, fit, color="black", linewidth=0.8, linestyle=":", label="fit: " + growth_text(growth))
        axes.set_yscale("log")
        if growth["form"] != "2^(k n)":
            axes.set_xscale("log", base=2)
        axes.set_xticks(sizes, [str(s) for s in sizes])
        axes.minorticks_off()
        axes.set_title(f"{case['kernel']}\n{case['title']}", fontsize=8)
        axes.set_xlabel(case["size_name"])
        axes.set_ylabel("seconds (best)")
        axes.legend(fontsize=6, loc="upper left")
    for axes in list(grid.flat)[len(cases):]:
        axes.set_visible(False)
    figure.tight_layout()
    return figure


def floor_figure(record):
    """Fraction of the known floor that each size reaches."""
    plt = pyplot()
    cases = [case for case in record["cases"] if any("floor" in entry for entry in case["results"])]
    figure, axes = plt.subplots(figsize=(7.5, 3.2))
    width = 0.8 / max(len(case["results"]) for case in cases)
    for c, case in enumerate(cases):
        for s, entry in enumerate(case["results"]):
            x = c + (s - (len(case["results"]) - 1) / 2) * width
            axes.bar(x, entry["floor"]["fraction"], width * 0.9, color="#2e86c1")
            axes.text(x, entry["floor"]["fraction"], str(entry["size"]), ha="center", va="bottom", fontsize=6)
    axes.axhline(1.0, color="black", linewidth=0.8)
    axes.set_xticks(range(len(cases)), [case["kernel"] for case in cases], rotation=12, fontsize=8)
    axes.set_ylabel("floor time / our time")
    axes.set_title("Fraction of the floor reached (bars labelled with the size; 1 = at the floor)", fontsize=9)
    return figure


FIGURES = {"speedup": speedup_figure, "growth": growth_figure, "floor": floor_figure}


class PerformanceResults(SphinxDirective):
    required_arguments = 1
    option_spec = {"part": lambda value: directives.choice(value, PARTS)}

    def run(self):
        relative, path = self.env.relfn2path(self.arguments[0], self.env.docname)
        self.env.note_dependency(relative)
        record = json.loads(Path(path).read_text())
        part = self.options.get("part", "table")
        if part in FIGURES:
            html = f'<figure class="performance-plot">{svg_of(FIGURES[part](record))}</figure>'
            return [nodes.raw("", html, format="html")]
        lines = {"machine": machine_lines, "table": table_lines, "fits": fit_lines}[part](record)
        container = nodes.container()
        self.state.nested_parse(StringList(lines, source=path), self.content_offset, container)
        return container.children


def setup(app):
    app.add_directive("performance", PerformanceResults)
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
