"""The benchmark harness: every kernel of the module at a range of sizes, side by
side in one run with every installed peer that does the same job, written to one
JSON file that the documentation's performance page plots.

    PYTHONPATH=build:python python3 benchmarks/run.py                 # record (about 20 minutes)
    PYTHONPATH=build:python python3 benchmarks/run.py --quick         # small sizes only
    PYTHONPATH=build:python python3 benchmarks/run.py --only qaoa     # kernels matching a word
    PYTHONPATH=build:python python3 benchmarks/run.py --compare docs/performance/OLD.json
    PYTHONPATH=build:python python3 benchmarks/run.py --clock cpu     # on a shared machine

The file goes to docs/performance/<cpu>-<date>.json unless --output says otherwise.
Each size is measured in rounds: a round times ours, each peer and the floor once
each (several calls in a row for a fast call), in an order rotated from round to
round, so that load from other work falls on all alike. A run is three sessions,
separate processes one after another (--sessions), whose rounds are joined. Every
figure is the median over all rounds with its spread (quartiles, least and greatest
round); a speed-up (peer / ours, above 1: ours is faster) is taken within each
round. A figure whose rounds spread wider than its value is flagged. Time per gate is the least-squares
slope of call time over several circuit lengths, never a difference of two times.
--compare prints every figure of the new run whose median falls outside the spread
an earlier file states for it. --clock cpu times the process's CPU time instead of
the wall time (see _timing.py), except for the kernels that use both cores.
"""

import argparse
import datetime
import importlib
import importlib.metadata
import json
import math
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Peers run on one thread, like every kernel but the two parallel ones (set before
# anything loads OpenMP).
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import vesko_core  # noqa: E402
from vesko_core import cutting, sim  # noqa: E402

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))

import inputs  # noqa: E402
import numpy_peers  # noqa: E402
import qaoa  # noqa: E402
import statevector  # noqa: E402
import sweep  # noqa: E402
from _measures import Calls, Settings, entry_of, merge  # noqa: E402
from _timing import best_of  # noqa: E402

PEER_PACKAGES = {
    "numpy": "numpy", "dimod": "dimod", "qulacs": "qulacs", "qiskit": "qiskit", "qiskit-aer": "qiskit_aer",
    "networkx": "networkx", "rustworkx": "rustworkx", "igraph": "igraph", "pymatching": "pymatching",
    "dwave-networkx": "dwave_networkx", "qiskit-addon-cutting": "qiskit_addon_cutting",
}
RUN_NOTE = ("Each figure is the median of rounds measured side by side, stated with its spread over the "
            "rounds; load_average gives the machine's load over the run (the run itself keeps one core busy, "
            "two for the kernels timed on both cores).")


def load_peers():
    modules, missing = {}, {}
    for name, module in PEER_PACKAGES.items():
        try:
            modules[name] = importlib.import_module(module)
        except Exception as error:  # a broken install is as good as a missing one
            missing[name] = f"not installed ({type(error).__name__})"
    return modules, missing


PEERS, MISSING = load_peers()


def fit_growth(sizes, seconds, form):
    """Least-squares slope of log time: k of t ~ 2^(k n) or of t ~ n^k."""
    xs = list(sizes) if form == "2^(k n)" else [math.log2(s) for s in sizes]
    ys = [math.log2(t) for t in seconds]
    if len(xs) < 2:
        return None
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


# ----- the machine ----------------------------------------------------------------------

def cpu_info():
    model, flags = platform.processor() or platform.machine(), set()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "model name":
                model = value.strip()
            elif key.strip() == "flags":
                flags = set(value.split())
    except OSError:
        pass
    width = 512 if "avx512f" in flags else 256 if "avx2" in flags else 128 if "sse2" in flags else None
    return model, width


def cache_sizes(cpu="/sys/devices/system/cpu/cpu0/cache"):
    """Bytes of each data or unified cache level of one core (L1d, L2, L3), as the
    kernel reports them; how many cores share each level beside it."""
    caches = {}
    for index in sorted(Path(cpu).glob("index*")):
        try:
            kind = (index / "type").read_text().strip()
            if kind == "Instruction":
                continue
            level = (index / "level").read_text().strip()
            text = (index / "size").read_text().strip()
            shared = (index / "shared_cpu_list").read_text().strip()
        except OSError:
            continue
        units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
        size = int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)
        caches[f"L{level}" + ("d" if kind == "Data" else "")] = {"bytes": size, "shared_by_cpus": shared}
    return caches


def memory_bandwidth():
    """Bytes per second of a numpy copy of 256 MiB (read plus write), best of five."""
    source = np.ones(32 << 20)
    target = np.empty_like(source)
    return 2 * source.nbytes / best_of(lambda: np.copyto(target, source), 5)


def machine():
    model, width = cpu_info()
    versions = {"python": platform.python_version(), "vesko_core": importlib.metadata.version("vesko_core")
                if _has_distribution("vesko_core") else "source build"}
    for name in PEER_PACKAGES:
        if name in PEERS:
            versions[name] = importlib.metadata.version("python-igraph" if name == "igraph" else name)
    return {
        "cpu": model,
        "cores": os.cpu_count(),
        "cores_available": len(os.sched_getaffinity(0)),
        "simd_width_bits": width,
        "caches": cache_sizes(),
        "memory_bandwidth_gb_s": round(memory_bandwidth() / 1e9, 2),
        "system": f"{platform.system()} {platform.release()}",
        "versions": versions,
        "missing_peers": MISSING,
        "note": RUN_NOTE,
    }


def _has_distribution(name):
    try:
        importlib.metadata.version(name)
        return True
    except importlib.metadata.PackageNotFoundError:
        return False


# ----- the kernels and their peers ------------------------------------------------------
# Each case builds, for one size, a dict with the call of ours, the calls of the
# peers (name -> callable; a peer whose package is missing is left out), and
# optionally the floor: a callable timed like the others, whose best time is the
# least any implementation needs (memory passes, the result's Python objects).


def object_floor_of_levels(levels):
    values = np.array(levels)
    return lambda: values.tolist()


def spectrum_case(n):
    terms = inputs.qubo_terms(n, 200, seed=n)
    calls = {"ours": lambda: vesko_core.qubo_energy_spectrum(terms, n),
             "numpy": lambda: numpy_peers.numpy_spectrum(terms, n)}
    if "dimod" in PEERS:
        dimod = PEERS["dimod"]

        def with_dimod():
            linear, quadratic = {k: 0.0 for k in range(n)}, {}
            for (i, j), w in terms:
                if i == j:
                    linear[i] += w
                else:
                    key = (min(i, j), max(i, j))
                    quadratic[key] = quadratic.get(key, 0.0) + w
            bqm = dimod.BinaryQuadraticModel(linear, quadratic, 0.0, "BINARY")
            energies = dimod.ExactSolver().sample(bqm).record.energy
            return np.unique(np.round(energies * 1e9))

        calls["dimod"] = with_dimod
    # The floor: the list of distinct levels as new float objects.
    return calls, object_floor_of_levels(vesko_core.qubo_energy_spectrum(terms, n)[2])


def dimod_ising(dimod, h, couplings, n):
    linear, quadratic = {k: 0.0 for k in range(n)}, {}
    for k, w in h:
        linear[k] += w
    for (i, j), w in couplings:
        if i == j:
            continue  # s_i * s_i is the constant 1: an offset, added below
        key = (min(i, j), max(i, j))
        quadratic[key] = quadratic.get(key, 0.0) + w
    offset = sum(w for (i, j), w in couplings if i == j)
    return dimod.BinaryQuadraticModel(linear, quadratic, offset, "SPIN")


def ising_norm_case(n):
    dh, dj = inputs.ising_entries(n, 50, 150, seed=n)
    calls = {"ours": lambda: vesko_core.exact_ising_norm(dh, dj, n),
             "numpy": lambda: numpy_peers.numpy_ising_norm(dh, dj, n)}
    if "dimod" in PEERS:
        dimod = PEERS["dimod"]
        calls["dimod"] = lambda: float(np.max(np.abs(
            dimod.ExactSolver().sample(dimod_ising(dimod, dh, dj, n)).record.energy)))
    return calls, None


def solve_exact_case(n):
    names, interactions, graph = inputs.logical_graph(n, 200, seed=n)
    solver = sim.IsingSimulator()
    calls = {"ours": lambda: solver.solve_exact(graph),
             "numpy": lambda: numpy_peers.numpy_solve_exact(names, interactions)}
    if "dimod" in PEERS:
        dimod = PEERS["dimod"]
        position = {name: k for k, name in enumerate(names)}
        h = [(position[i], w) for i, j, w in interactions if i == j]
        couplings = [((position[i], position[j]), w) for i, j, w in interactions if i != j]
        calls["dimod"] = lambda: dimod.ExactSolver().sample(dimod_ising(dimod, h, couplings, n)).first
    return calls, None


def pymatching_table(pymatching, n, z_stabilizers):
    """Every syndrome decoded once by minimum-weight matching: the same table."""
    check = np.zeros((len(z_stabilizers), n), dtype=np.uint8)
    for row, stabilizer in enumerate(z_stabilizers):
        check[row, stabilizer] = 1
    syndromes = ((np.arange(1 << len(z_stabilizers))[:, None] >> np.arange(len(z_stabilizers))) & 1)
    return pymatching.Matching(check).decode_batch(syndromes.astype(np.uint8))


def decoder_table_case(d):
    n, z_stabilizers, _, _ = inputs.surface_code_args(d)
    calls = {"ours": lambda: vesko_core.build_ecc_lookup_table(n, z_stabilizers)}
    if "pymatching" in PEERS:
        calls["pymatching"] = lambda: pymatching_table(PEERS["pymatching"], n, z_stabilizers)
    return calls, None


def failure_case(d):
    args = inputs.surface_code_args(d)
    return {"ours": lambda: vesko_core.logical_failure_probability(*args),
            "numpy": lambda: numpy_peers.numpy_failure(*args)}, None


def stoer_wagner_case(n):
    edges = inputs.dense_graph(n)
    calls = {"ours": lambda: vesko_core.stoer_wagner_bisect(edges, n)}
    # Every peer starts from the same Python edge list, as ours does.
    if "networkx" in PEERS:
        nx = PEERS["networkx"]

        def with_networkx():
            graph = nx.Graph()
            graph.add_weighted_edges_from(edges)
            return nx.stoer_wagner(graph)

        calls["networkx"] = with_networkx
    if "rustworkx" in PEERS:
        rx = PEERS["rustworkx"]

        def with_rustworkx():
            graph = rx.PyGraph()
            graph.add_nodes_from(range(n))
            graph.add_edges_from(edges)
            return rx.stoer_wagner_min_cut(graph, weight_fn=float)

        calls["rustworkx"] = with_rustworkx
    if "igraph" in PEERS:
        igraph = PEERS["igraph"]

        def with_igraph():
            graph = igraph.Graph(n=n, edges=[(i, j) for i, j, _ in edges])
            return graph.mincut(capacity=[w for _, _, w in edges])

        calls["igraph"] = with_igraph
    return calls, None


def tour_case(n):
    dist = inputs.distance_matrix(n, seed=n)
    calls = {"ours": lambda: vesko_core.vrp_qubo_terms(dist, 10.0, 1.0)}
    if "dwave-networkx" in PEERS and "networkx" in PEERS:
        dnx, nx = PEERS["dwave-networkx"], PEERS["networkx"]

        def with_dwave_networkx():
            graph = nx.DiGraph()
            graph.add_weighted_edges_from((u, v, dist[u][v]) for u in range(n) for v in range(n) if u != v)
            return dnx.traveling_salesperson_qubo(graph, lagrange=10.0)

        calls["dwave-networkx"] = with_dwave_networkx
    result = vesko_core.vrp_qubo_terms(dist, 10.0, 1.0)
    keys, weights = list(result), np.array(list(result.values()))
    # The floor: the dict of new floats, built from C-level iteration over ready-made
    # keys (making the key tuples is left out, so this is a lower bound).
    return calls, lambda: dict(zip(keys, weights.tolist()))


def runs_case(n_runs):
    args = inputs.noisy_runs(n_runs, 200, 2000)
    calls = {"ours": lambda: vesko_core.simulate_qubo_runs(*args),
             "numpy": lambda: numpy_peers.numpy_simulate_qubo_runs(*args)}
    bits, energies = np.zeros((n_runs, 200), dtype=np.uint8), np.zeros(n_runs)
    # The floor: n_runs new lists of 200 ints and n_runs new floats.
    return calls, lambda: (bits.tolist(), energies.tolist())


def qiskit_cutting_input(raw, coefficients, labels, shots):
    from qiskit.primitives import SamplerResult
    from qiskit.quantum_info import PauliList
    from qiskit.result import QuasiDistribution
    from qiskit_addon_cutting.qpd import WeightType

    n_samples = len(coefficients)
    n_bits = int(math.log2(len(raw[(0, labels[0])])))
    # An observable of Z on every measured bit: its sign is the parity of the outcome,
    # as in ours (the QPD bits joined to the observable register).
    results = {
        label: SamplerResult(
            quasi_dists=[QuasiDistribution({k: c / shots for k, c in enumerate(raw[(s, label)])})
                         for s in range(n_samples)],
            metadata=[{}] * n_samples)
        for label in labels
    }
    observables = {label: PauliList(["Z" * n_bits]) for label in labels}
    return results, [(c.coefficient, WeightType.EXACT) for c in coefficients], observables


def reconstruct_case(n_samples):
    labels = ["A", "B"]
    raw, counts, coefficients = inputs.cutting_records(n_samples, labels=labels)
    calls = {"ours": lambda: cutting.reconstruct_expectation(counts, coefficients, labels),
             "numpy": lambda: numpy_peers.numpy_reconstruct(counts, coefficients, labels)}
    if "qiskit-addon-cutting" in PEERS:
        try:
            peer_input = qiskit_cutting_input(raw, coefficients, labels, 4096)
            reconstruct = PEERS["qiskit-addon-cutting"].reconstruct_expectation_values
            calls["qiskit-addon-cutting"] = lambda: reconstruct(*peer_input)
        except ImportError as error:
            MISSING["qiskit-addon-cutting"] = f"input types missing from this qiskit ({error})"
    return calls, None


def statevector_whole_call(n):
    return statevector.whole_call_case(PEERS, n)


def statevector_per_gate(n):
    return statevector.per_gate_case(PEERS, n)


def statevector_layers(n):
    return statevector.family_case(PEERS, n, "layers")


def statevector_qaoa_ring(n):
    return statevector.family_case(PEERS, n, "qaoa ring")


def qaoa_loop(n):
    return qaoa.loop_case(PEERS, n)


def qaoa_conversion(n):
    return qaoa.conversion_case(PEERS, n)


def qaoa_sweep(n):
    return sweep.sweep_case(PEERS, n)


PEER_LIMIT = 5.0  # seconds per call past which a peer's next size is skipped


class Case:
    """One kernel measured at several sizes. `build(size)` returns a `Calls` or a
    `Slope` (or, for the simple cases, a dict of calls with "ours" and a floor)."""

    def __init__(self, kernel, title, size_name, sizes, quick_sizes, build, form=None, exponent=None, floor=None,
                 kind="calls", unit=None, peer_limit=PEER_LIMIT, both_cores=False):
        self.kernel, self.title, self.size_name = kernel, title, size_name
        self.sizes, self.quick_sizes, self.build = sizes, quick_sizes, build
        self.form, self.exponent, self.floor, self.kind, self.unit = form, exponent, floor, kind, unit
        self.peer_limit = peer_limit  # None: no peer is skipped
        self.both_cores = both_cores  # timed on the wall clock whatever the run's clock


EVEN_QUBITS = [8, 10, 12, 14, 16, 18, 20, 22, 24]
CASES = [
    Case("qubo_energy_spectrum", "QUBO energy spectrum, 200 terms", "variables", [12, 14, 16, 18, 20], [12, 14],
         spectrum_case, "2^(k n)", 1, "the list of distinct levels as new Python floats"),
    Case("exact_ising_norm", "Exact Ising norm, 200 entries", "sites", [12, 14, 16, 18, 20], [12, 14],
         ising_norm_case, "2^(k n)", 1),
    Case("IsingSimulator.solve_exact", "Exact Ising ground state, 200 interactions", "variables",
         [12, 14, 16, 18, 20], [12, 14], solve_exact_case, "2^(k n)", 1),
    # qulacs and Aer are the statevector's headline peers up to 24 qubits; only the
    # numpy-based ones (qiskit's Statevector, numpy) drop out at the largest sizes.
    Case("run_statevector", "Statevector, 60 gates, from the gate list to the amplitudes", "qubits", EVEN_QUBITS,
         [8, 10], statevector_whole_call, "2^(k n)", 1,
         "one memory pass of the state per gate plus the result list made at C speed", peer_limit=20.0),
    Case("run_statevector per gate", "Statevector, time per gate (slope over circuit lengths)", "qubits",
         EVEN_QUBITS, [8, 10], statevector_per_gate, "2^(k n)", 1, "one in-place memory pass of the state",
         kind="per-unit", unit="gate", peer_limit=20.0),
    # The two circuit families of the blocked engine, numpy results, one thread.
    Case("layers per gate", "Statevector per gate: layers of rx, h, cx (vesko_core_arrays)",
         "qubits", EVEN_QUBITS, [8, 10], statevector_layers, "2^(k n)", 1, "one in-place memory pass of the state",
         kind="family", unit="gate", peer_limit=20.0),
    Case("QAOA ring per gate", "Statevector per gate: QAOA ring, cx-rz-cx per edge and an rx "
         "mixer (vesko_core_arrays)", "qubits", EVEN_QUBITS, [8, 10], statevector_qaoa_ring, "2^(k n)", 1,
         "one in-place memory pass of the state", kind="family", unit="gate", peer_limit=20.0),
    Case("QAOA loop", "QAOA loop: depth-1 MaxCut, 3-regular graph, a grid of angles, expectation with numpy",
         "qubits", [8, 10, 12, 14, 16, 18, 20], [8, 10], qaoa_loop, kind="qaoa",
         peer_limit=None),  # its grid shrinks as the size grows
    # Ours on every core; qulacs in two processes of its own, on one thread and on every core.
    Case("QAOA sweep", "QAOA sweep: depth-1 MaxCut, 3-regular graph, a grid of angles in one call of "
         "ParametricCircuit.expectations", "qubits", [12, 16, 20], [12], qaoa_sweep, kind="sweep",
         peer_limit=None, both_cores=True),
    Case("result to numpy", "Our result list into numpy, against the call that made it (QAOA circuit)",
         "qubits", [8, 12, 16, 20], [8, 10], qaoa_conversion, kind="conversion"),
    Case("build_ecc_lookup_table", "Lookup decoder table", "distance", [3, 5], [3], decoder_table_case),
    Case("logical_failure_probability", "Exact logical failure rate, table included", "distance", [3, 5], [3],
         failure_case),
    Case("stoer_wagner_bisect", "Stoer-Wagner bisection, complete graph", "nodes", [50, 100, 200, 400, 800],
         [50, 100], stoer_wagner_case, "n^k", 3),
    Case("vrp_qubo_terms", "Tour QUBO", "nodes", [10, 20, 40, 80], [10, 20], tour_case, "n^k", 3,
         "the result dict of new float weights"),
    Case("simulate_qubo_runs", "Noisy runs, 200 variables, 2,000 terms, both cores", "runs",
         [1000, 4000, 16000], [1000], runs_case, "n^k", 1, "the result's lists of ints and list of floats",
         both_cores=True),
    Case("cutting.reconstruct_expectation", "Reconstruction, 2 sub-circuits x 64 bitstrings, both cores",
         "samples", [1000, 3000, 10000], [1000], reconstruct_case, "n^k", 1, both_cores=True),
]

# Each size gets at most 4 rounds per session; after 2, no more once 1.5 s are spent.
# The sessions are separate processes, one after another, so a figure's spread
# takes in what changes between processes and over the run's length, not only
# from one round to the next: a re-run lands within it.
ROUNDS, MIN_ROUNDS, BUDGET, SESSIONS = 4, 2, 1.5, 3


def expected_cost(form, exponent, size):
    if form == "2^(k n)":
        return 2.0 ** (exponent * size)
    if form == "n^k":
        return float(size) ** exponent
    return 2.0 ** size  # qubits, or the decoder's 2^(d^2) patterns seen through d: steep either way


def run_case(case, quick, clock, log):
    """One session's raw results of a case: [{"size", "raw"}] (see _measures)."""
    settings = Settings(ROUNDS, MIN_ROUNDS, BUDGET, clock="wall" if case.both_cores else clock)
    results, last = [], {}
    for size in case.quick_sizes if quick else case.sizes:
        measured = case.build(size)
        if isinstance(measured, tuple):
            calls, floor = measured
            measured = Calls(calls.pop("ours"), calls, floor)
        skipped = {}
        for name, (previous_size, seconds) in last.items():
            projected = seconds * expected_cost(case.form, case.exponent or 1, size) / expected_cost(
                case.form, case.exponent or 1, previous_size)
            if case.peer_limit is not None and projected > case.peer_limit:
                skipped[name] = f"about {projected:.0f} s per call projected"
        raw = measured.measure(settings, excluded=skipped)
        raw["facts"]["skipped"] = {**skipped, **raw["facts"].pop("skipped_variants", {})}
        raw["series"]["load_average"] = [round(os.getloadavg()[0], 2)]
        for name, seconds in raw.pop("call_seconds").items():
            last[name] = (size, seconds)
        results.append({"size": size, "raw": raw})
        log(case, {"size": size, **entry_of(raw, case.kind in ("per-unit", "family"))})
    return results


def case_record(case, sessions, clock):
    """The case as the results file holds it, every size's rounds of all sessions joined."""
    results = []
    for size in [r["size"] for r in sessions[0]]:
        raws = [r["raw"] for session in sessions for r in session if r["size"] == size]
        results.append({"size": size, **entry_of(merge(raws), case.kind in ("per-unit", "family"))})
    fitted = None
    if case.form is not None:
        # Over the three largest sizes, where the call's fixed cost no longer counts.
        heavy = [(r["size"], r["ours"]["median"]) for r in results][-3:]
        if all(seconds > 0 for _, seconds in heavy):
            fitted = fit_growth([p[0] for p in heavy], [p[1] for p in heavy], case.form)
    return {"kernel": case.kernel, "title": case.title, "size_name": case.size_name, "kind": case.kind,
            "unit": case.unit, "clock": "wall" if case.both_cores else clock,
            "growth": {"form": case.form, "expected": case.exponent, "fitted": fitted},
            "floor": case.floor, "results": results}


def spread_text(figure, scale=1.0, digits=3):
    return (f"{figure['median'] * scale:.{digits}g} [{figure['min'] * scale:.{digits}g}"
            f"-{figure['max'] * scale:.{digits}g}]")


def print_row(case, entry, prefix=""):
    """One line per size: our median time and spread, each peer's speed-up and spread."""
    unit = f" per {case.unit}" if case.unit else ""
    ratios = "  ".join(f"{name} {spread_text(figure, digits=3)}x" for name, figure in entry["ratios"].items())
    for name, variant in entry.get("variants", {}).items():
        ratios += f"  ({name} {spread_text(variant['seconds'], 1e3)} ms)"
    floor = f"  floor {spread_text(entry['floor']['fraction'], digits=2)}" if "floor" in entry else ""
    print(f"{prefix}{case.kernel:26s} {entry['size']:>6} {spread_text(entry['ours'], 1e3)} ms{unit}, "
          f"{entry['ours']['rounds']} rounds  {ratios}{floor}", flush=True)
    for name, reason in entry["skipped"].items():
        print(f"{prefix}{'':34s}{name} skipped: {reason}")
    if not prefix:  # a session's own spreads are not the run's
        for flag in entry["flags"]:
            print(f"{'':34s}FLAG {flag}")


def figures_of(case):
    """(label, figure) of every figure a case states: our time, speed-ups, floor fraction."""
    for entry in case["results"]:
        where = f"{case['kernel']} {entry['size']}"
        yield f"{where} ours", entry["ours"]
        for name, figure in entry["ratios"].items():
            yield f"{where} {name} speed-up", figure
        for name, variant in entry.get("variants", {}).items():
            yield f"{where} {name}", variant["seconds"]
            for peer, figure in variant["ratios"].items():
                yield f"{where} {peer} speed-up over {name}", figure
        if "floor" in entry:
            yield f"{where} floor fraction", entry["floor"]["fraction"]


def compare(old, new):
    """Every figure of `new` whose median lies outside the spread `old` states for it."""
    old_figures = {label: figure for case in old["cases"] for label, figure in figures_of(case)}
    outside, checked = [], 0
    for case in new["cases"]:
        for label, figure in figures_of(case):
            if label not in old_figures:
                continue
            checked += 1
            before = old_figures[label]
            if not before["min"] <= figure["median"] <= before["max"]:
                outside.append(f"{label}: {figure['median']:.4g} outside [{before['min']:.4g}, {before['max']:.4g}]")
    return checked, outside


def default_output():
    model, _ = cpu_info()
    slug = re.sub(r"[^a-z0-9]+", "-", re.sub(r"\(r\)|\(tm\)|cpu|processor|@.*", "", model.lower())).strip("-")
    return ROOT / "docs" / "performance" / f"{slug or platform.machine()}-{datetime.date.today()}.json"


def run_session(cases, args):
    """One session: every case in this process, raw results to args.session."""
    prefix = f"[session {args.session_number}] "
    raw = {}
    for case in cases:
        raw[case.kernel] = run_case(case, args.quick, args.clock, lambda c, e: print_row(c, e, prefix))
    args.session.write_text(json.dumps(raw) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="the two smallest sizes only, for a try")
    parser.add_argument("--only", action="append", default=[], help="kernels whose name contains this word")
    parser.add_argument("--output", type=Path, help="the JSON file (default docs/performance/<cpu>-<date>.json)")
    parser.add_argument("--compare", type=Path, help="an earlier results file: list the figures outside its spread")
    parser.add_argument("--clock", choices=("wall", "cpu"), default="wall",
                        help="wall time (default), or the process's CPU time for a shared machine; the kernels "
                             "that use both cores are timed on the wall clock either way")
    parser.add_argument("--sessions", type=int, default=SESSIONS,
                        help=f"processes run one after another, their rounds joined (default {SESSIONS})")
    parser.add_argument("--session", type=Path, help=argparse.SUPPRESS)  # a session's raw results go here
    parser.add_argument("--session-number", type=int, default=1, help=argparse.SUPPRESS)
    args = parser.parse_args()
    cases = [c for c in CASES if not args.only or any(word.lower() in c.kernel.lower() for word in args.only)]
    if args.session:
        return run_session(cases, args)
    for name, reason in MISSING.items():
        print(f"peer {name} skipped: {reason}")
    load_start = [round(value, 2) for value in os.getloadavg()]
    record = {"format": 2, "recorded": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
              "quick": args.quick, "clock": args.clock, "sessions": args.sessions, "machine": machine(), "cases": []}
    m = record["machine"]
    caches = ", ".join(f"{level} {c['bytes'] >> 10} KiB" for level, c in m["caches"].items())
    print(f"{m['cpu']}, {m['cores_available']} cores available, {caches}, {m['memory_bandwidth_gb_s']} GB/s copy "
          f"bandwidth, load average {load_start[0]}; {args.clock} clock, {args.sessions} sessions")
    print("per size: our median time [least-greatest round], each peer's speed-up (peer / ours) with its spread")
    start, cpu = time.perf_counter(), 0.0
    sessions = []
    with tempfile.TemporaryDirectory() as folder:
        for number in range(1, args.sessions + 1):
            path = Path(folder) / f"session-{number}.json"
            command = [sys.executable, __file__, "--clock", args.clock, "--session", str(path),
                       "--session-number", str(number)] + ["--quick"] * args.quick
            command += [f"--only={word}" for word in args.only]
            before = os.times()
            subprocess.run(command, check=True)
            after = os.times()
            cpu += (after.children_user - before.children_user) + (after.children_system - before.children_system)
            sessions.append(json.loads(path.read_text()))
    print("\nall sessions joined:")
    for case in cases:
        record["cases"].append(case_record(case, [session[case.kernel] for session in sessions], args.clock))
        for entry in record["cases"][-1]["results"]:
            print_row(case, entry)
    record["duration_s"] = round(time.perf_counter() - start)
    # Near the duration on an idle machine: the run's length where nothing else runs.
    record["cpu_s"] = round(cpu)
    loads = [entry["load_average"][key] for case in record["cases"] for entry in case["results"]
             for key in ("min", "max")]
    m["load_average"] = {"start": load_start[0], "least": min(loads), "greatest": max(loads),
                         "end": round(os.getloadavg()[0], 2)}
    print(f"\n{record['duration_s']} s ({record['cpu_s']} s of CPU time); load average (1 min) {load_start[0]} "
          f"at the start, {min(loads)} to {max(loads)} during the run")
    print("fitted growth (ours) against expected:")
    for case in record["cases"]:
        growth = case["growth"]
        if growth["fitted"] is not None:
            print(f"  {case['kernel']:32s} {growth['form']:8s} k = {growth['fitted']:.2f} "
                  f"(expected {growth['expected']})")
    flagged = [(case["kernel"], entry["size"], flag) for case in record["cases"] for entry in case["results"]
               for flag in entry["flags"]]
    print(f"{len(flagged)} figures flagged" + "".join(f"\n  {k} {s}: {f}" for k, s, f in flagged))
    output = args.output or default_output()
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(json.dumps(record, indent=1) + "\n")
    print(f"written to {output}")
    if args.compare:
        checked, outside = compare(json.loads(args.compare.read_text()), record)
        print(f"\nagainst {args.compare}: {checked - len(outside)} of {checked} figures inside the stated spread"
              + "".join(f"\n  {line}" for line in outside))


if __name__ == "__main__":
    main()
