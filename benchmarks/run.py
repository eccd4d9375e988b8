"""The benchmark harness: every kernel of the module at a range of sizes, side by
side in one run with every installed peer that does the same job, written to one
JSON file that the documentation's performance page plots.

    PYTHONPATH=build:python python3 benchmarks/run.py                 # record
    PYTHONPATH=build:python python3 benchmarks/run.py --quick         # small sizes only
    PYTHONPATH=build:python python3 benchmarks/run.py --only stoer    # kernels matching a word

The file goes to docs/performance/<cpu>-<date>.json unless --output says otherwise.
Per size it holds the best and the median of repeated runs of ours and of each
peer, the ratio peer / ours (above 1: ours is faster), and where a physical floor
is known, the fraction of it reached (floor time / our best time). Per kernel it
holds the growth exponent fitted over the sizes. A peer that is not installed is
skipped with a note; a peer whose next size would take too long is skipped there.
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
import sys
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

PEER_PACKAGES = {
    "numpy": "numpy", "dimod": "dimod", "qulacs": "qulacs", "qiskit": "qiskit", "qiskit-aer": "qiskit_aer",
    "networkx": "networkx", "rustworkx": "rustworkx", "igraph": "igraph", "pymatching": "pymatching",
    "dwave-networkx": "dwave_networkx", "qiskit-addon-cutting": "qiskit_addon_cutting",
}
SHARED_NOTE = ("Recorded on a shared machine with 2 cores, other work running beside it: wall times move by "
               "tens of percent from run to run. Best and median of repeated runs are kept; ratios come from "
               "the best times, measured side by side in one run.")


def load_peers():
    modules, missing = {}, {}
    for name, module in PEER_PACKAGES.items():
        try:
            modules[name] = importlib.import_module(module)
        except Exception as error:  # a broken install is as good as a missing one
            missing[name] = f"not installed ({type(error).__name__})"
    return modules, missing


PEERS, MISSING = load_peers()


# ----- timing ---------------------------------------------------------------------------

def measure(function, repeats, budget):
    """Best and median wall time of repeated calls: at most `repeats`, and no more
    once `budget` seconds are spent (at least one call)."""
    times, spent = [], 0.0
    while len(times) < repeats and (spent < budget or not times):
        start = time.perf_counter()
        result = function()
        elapsed = time.perf_counter() - start
        del result  # freed outside the timed span
        times.append(elapsed)
        spent += elapsed
    return {"best": min(times), "median": statistics.median(times), "runs": len(times)}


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


def memory_bandwidth():
    """Bytes per second of a numpy copy of 256 MiB (read plus write), best of five."""
    source = np.ones(32 << 20)
    target = np.empty_like(source)
    best = measure(lambda: np.copyto(target, source), 5, 10.0)["best"]
    return 2 * source.nbytes / best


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
        "memory_bandwidth_gb_s": round(memory_bandwidth() / 1e9, 2),
        "system": f"{platform.system()} {platform.release()}",
        "versions": versions,
        "missing_peers": MISSING,
        "note": SHARED_NOTE,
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


def statevector_gates(n, count=60):
    """A fixed number of gates at every size (h, rz, cx over the qubits in turn), so
    that the time grows as 2^n alone."""
    gates = []
    for k in range(count // 3):
        q = k % n
        gates += [("h", [q], []), ("rz", [(q + 1) % n], [inputs.ANGLE]), ("cx", [q, (q + 1) % n], [])]
    return gates


def peer_circuit(circuit, gates, h, rz, cx):
    """The gate list as a peer's circuit, through that peer's three gate adders."""
    for name, qubits, params in gates:
        if name == "h":
            h(circuit, qubits[0])
        elif name == "rz":
            rz(circuit, qubits[0], params[0])
        else:
            cx(circuit, qubits[0], qubits[1])
    return circuit


def qulacs_circuit(qulacs, gates, n):
    # qulacs' rotation sign is the opposite of the usual one.
    return peer_circuit(qulacs.QuantumCircuit(n), gates, lambda c, q: c.add_H_gate(q),
                        lambda c, q, angle: c.add_RZ_gate(q, -angle), lambda c, q, t: c.add_CNOT_gate(q, t))


def qiskit_circuit(qiskit, gates, n):
    return peer_circuit(qiskit.QuantumCircuit(n), gates, lambda c, q: c.h(q), lambda c, q, angle: c.rz(angle, q),
                        lambda c, q, t: c.cx(q, t))


def statevector_peers(gates, n):
    """Each peer runs the circuit from |0...0> and hands back its state (a numpy array:
    no Python object per amplitude)."""
    calls = {}
    if "qulacs" in PEERS:
        qulacs = PEERS["qulacs"]
        qulacs_gates, state = qulacs_circuit(qulacs, gates, n), qulacs.QuantumState(n)

        def with_qulacs():
            state.set_zero_state()
            qulacs_gates.update_quantum_state(state)
            return state.get_vector()

        calls["qulacs"] = with_qulacs
    if "qiskit" in PEERS:
        from qiskit.quantum_info import Statevector

        qiskit_gates = qiskit_circuit(PEERS["qiskit"], gates, n)
        calls["qiskit"] = lambda: Statevector(qiskit_gates).data
    if "qiskit-aer" in PEERS:
        simulator = PEERS["qiskit-aer"].AerSimulator(method="statevector", max_parallel_threads=1)
        aer_gates = qiskit_circuit(PEERS["qiskit"], gates, n)
        aer_gates.save_statevector()
        calls["qiskit-aer"] = lambda: simulator.run(aer_gates).result().get_statevector()
    calls["numpy"] = lambda: numpy_peers.numpy_run(gates, n)
    return calls


def memory_pass(n):
    """One read and one write of the whole state in place (numpy negates its 2^(n+1)
    doubles): the least memory traffic one gate can cost."""
    state = np.zeros(2 << n)
    return lambda: np.negative(state, out=state)


def statevector_case(n):
    gates = statevector_gates(n)
    calls = {"ours": lambda: vesko_core.run_statevector(gates, n), **statevector_peers(gates, n)}
    one_pass = memory_pass(n)
    parts = np.zeros(2 << n)

    def floor():
        # Every gate moves the state once; the result holds 2^(n+1) new floats (its
        # 2^n tuples are left out, so this is a lower bound).
        for _ in gates:
            one_pass()
        return parts.tolist()

    return calls, floor


class Difference:
    """Time per gate: a run of three passes of a circuit minus a run of one pass,
    over two passes' gates; allocation and result conversion cancel."""

    def __init__(self, short, long, gates):
        self.short, self.long, self.gates = short, long, gates


def statevector_gate_case(n):
    one = statevector_gates(n, 30)
    three = one * 3
    calls = {"ours": Difference(lambda: vesko_core.run_statevector(one, n),
                                lambda: vesko_core.run_statevector(three, n), 2 * len(one))}
    short_peers, long_peers = statevector_peers(one, n), statevector_peers(three, n)
    for name in ("qulacs", "qiskit-aer"):
        if name in short_peers:
            calls[name] = Difference(short_peers[name], long_peers[name], 2 * len(one))
    return calls, memory_pass(n)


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


# kernel, title, size name, sizes, quick sizes, build, growth form, expected exponent,
# what the floor is (None: no known floor)
CASES = [
    ("qubo_energy_spectrum", "QUBO energy spectrum, 200 terms", "variables", [12, 14, 16, 18, 20], [12, 14],
     spectrum_case, "2^(k n)", 1, "the list of distinct levels as new Python floats"),
    ("exact_ising_norm", "Exact Ising norm, 200 entries", "sites", [12, 14, 16, 18, 20], [12, 14],
     ising_norm_case, "2^(k n)", 1, None),
    ("IsingSimulator.solve_exact", "Exact Ising ground state, 200 interactions", "variables",
     [12, 14, 16, 18, 20], [12, 14], solve_exact_case, "2^(k n)", 1, None),
    ("run_statevector", "Statevector, 60 gates, result list included", "qubits", [16, 18, 20, 22, 24],
     [12, 14], statevector_case, "2^(k n)", 1,
     "one memory pass of the state per gate plus the result's new floats"),
    ("run_statevector per gate", "Statevector, time per gate", "qubits", [16, 18, 20, 22], [12, 14],
     statevector_gate_case, "2^(k n)", 1, "one in-place memory pass of the state"),
    ("build_ecc_lookup_table", "Lookup decoder table", "distance", [3, 5], [3],
     decoder_table_case, None, None, None),
    ("logical_failure_probability", "Exact logical failure rate, table included", "distance", [3, 5], [3],
     failure_case, None, None, None),
    ("stoer_wagner_bisect", "Stoer-Wagner bisection, complete graph", "nodes", [50, 100, 200, 400, 800],
     [50, 100], stoer_wagner_case, "n^k", 3, None),
    ("vrp_qubo_terms", "Tour QUBO", "nodes", [10, 20, 40, 80], [10, 20], tour_case, "n^k", 3,
     "the result dict of new float weights"),
    ("simulate_qubo_runs", "Noisy runs, 200 variables, 2,000 terms, both cores", "runs",
     [1000, 4000, 16000], [1000], runs_case, "n^k", 1, "the result's lists of ints and list of floats"),
    ("cutting.reconstruct_expectation", "Reconstruction, 2 sub-circuits x 64 bitstrings, both cores",
     "samples", [1000, 3000, 10000], [1000], reconstruct_case, "n^k", 1, None),
]

REPEATS, PEER_REPEATS, BUDGET = 7, 5, 2.0  # at most so many runs, fewer past BUDGET seconds
PEER_LIMIT = 15.0  # seconds per call past which a peer's next size is skipped


def expected_cost(form, exponent, size):
    if form == "2^(k n)":
        return 2.0 ** (exponent * size)
    if form == "n^k":
        return float(size) ** exponent
    return 2.0 ** (size * size)  # the decoder enumerates 2^(d^2) error patterns


def time_call(call, repeats, budget):
    if isinstance(call, Difference):
        short, long = measure(call.short, repeats, budget), measure(call.long, repeats, budget)
        return {"best": max(long["best"] - short["best"], 1e-12) / call.gates,
                "median": max(long["median"] - short["median"], 1e-12) / call.gates,
                "runs": min(short["runs"], long["runs"])}
    return measure(call, repeats, budget)


def run_case(case, quick, log):
    kernel, title, size_name, sizes, quick_sizes, build, form, exponent, floor_what = case
    sizes = quick_sizes if quick else sizes
    results, last = [], {}
    for size in sizes:
        calls, floor = build(size)
        entry = {"size": size, "peers": {}, "skipped": {}}
        entry["ours"] = time_call(calls.pop("ours"), REPEATS, BUDGET)
        for name, call in calls.items():
            if name in last:
                previous_size, previous = last[name]
                projected = previous * expected_cost(form, exponent, size) / expected_cost(form, exponent,
                                                                                            previous_size)
                if projected > PEER_LIMIT:
                    entry["skipped"][name] = f"about {projected:.0f} s per call projected"
                    continue
            timing = time_call(call, PEER_REPEATS, BUDGET)
            entry["peers"][name] = timing
            last[name] = (size, timing["best"] * (3 if isinstance(call, Difference) else 1))
        ours = entry["ours"]["best"]
        entry["ratios"] = {name: t["best"] / ours for name, t in entry["peers"].items()}
        if floor is not None:
            floor_time = measure(floor, REPEATS, BUDGET)["best"]
            entry["floor"] = {"seconds": floor_time, "fraction": floor_time / ours}
        results.append(entry)
        log(kernel, size, entry)
    fitted = None
    if form is not None:
        # Over the three largest sizes, where the call's fixed cost no longer counts.
        heavy = [(r["size"], r["ours"]["best"]) for r in results][-3:]
        fitted = fit_growth([p[0] for p in heavy], [p[1] for p in heavy], form)
    return {"kernel": kernel, "title": title, "size_name": size_name,
            "growth": {"form": form, "expected": exponent, "fitted": fitted}, "floor": floor_what,
            "results": results}


def print_row(kernel, size, entry):
    ours = entry["ours"]["best"]
    best_peer = min(entry["peers"].items(), key=lambda item: item[1]["best"], default=None)
    peer_text = (f"{best_peer[0]:>20s} {best_peer[1]['best'] * 1e3:11.3f} ms {best_peer[1]['best'] / ours:9.2f}x"
                 if best_peer else f"{'-':>20s} {'':>14s} {'':>10s}")
    floor = f"{entry['floor']['fraction']:6.2f}" if "floor" in entry else ""
    print(f"{kernel:28s} {size:>6} {ours * 1e3:11.3f} ms {peer_text} {floor}", flush=True)
    for name, reason in entry["skipped"].items():
        print(f"{'':36s} {name} skipped: {reason}")


def default_output():
    model, _ = cpu_info()
    slug = re.sub(r"[^a-z0-9]+", "-", re.sub(r"\(r\)|\(tm\)|cpu|processor|@.*", "", model.lower())).strip("-")
    return ROOT / "docs" / "performance" / f"{slug or platform.machine()}-{datetime.date.today()}.json"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="the two smallest sizes only, for a try")
    parser.add_argument("--only", action="append", default=[], help="kernels whose name contains this word")
    parser.add_argument("--output", type=Path, help="the JSON file (default docs/performance/<cpu>-<date>.json)")
    args = parser.parse_args()
    cases = [c for c in CASES if not args.only or any(word in c[0] for word in args.only)]
    for name, reason in MISSING.items():
        print(f"peer {name} skipped: {reason}")
    record = {"format": 1, "recorded": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
              "quick": args.quick, "machine": machine(), "cases": []}
    print(f"{record['machine']['cpu']}, {record['machine']['cores_available']} cores available, "
          f"{record['machine']['memory_bandwidth_gb_s']} GB/s copy bandwidth")
    print(f"{'kernel':28s} {'size':>6} {'ours':>14s} {'best peer':>20s} {'its time':>14s} {'ratio':>10s} floor")
    start = time.perf_counter()
    for case in cases:
        record["cases"].append(run_case(case, args.quick, print_row))
    record["duration_s"] = round(time.perf_counter() - start)
    print("\nfitted growth (ours) against expected:")
    for case in record["cases"]:
        growth = case["growth"]
        if growth["fitted"] is not None:
            print(f"  {case['kernel']:32s} {growth['form']:8s} k = {growth['fitted']:.2f} "
                  f"(expected {growth['expected']})")
    output = args.output or default_output()
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(json.dumps(record, indent=1) + "\n")
    print(f"written to {output}")


if __name__ == "__main__":
    main()
