"""The QAOA inner loop with numpy results, side by side with its peers on one thread.

Depth-1 QAOA for MaxCut on a random 3-regular graph (networkx, fixed seed): per
point of a grid of angles (gamma, beta), one statevector run (Hadamards, then cx,
rz(2 gamma w), cx per edge, then rx(2 beta) per qubit) and the expected energy
np.abs(psi) ** 2 @ energies, the energies of every basis state computed once per
size. Four ways, timed in turns within one run so that they share the machine's noise:

- arrays:   vesko_core_arrays.run_statevector (a complex128 array), energies from
            vesko_core_arrays.qubo_energies;
- lists:    vesko_core.run_statevector, then np.array(...).view(np.complex128);
- qulacs:   a ParametricQuantumCircuit built once, its angles set per point
            (qulacs rotates the other way: angles negated), state.get_vector();
- aer:      qiskit-aer's statevector method, max_parallel_threads=1, a transpiled
            parametrised circuit bound per point.

Each line is the best of --repeats loops, per grid point, split into its phases:
  arrays/lists: build (the Python gate list), gates (argument conversion and the
  gates: the call less the call with no gate), state+result (the call with no gate:
  the zeroed state and the result object), to-numpy (np.array of the list), numpy
  (the expectation);
  qulacs: params, gates (update_quantum_state after set_zero_state), result
  (get_vector), numpy; aer: the whole run, numpy.
The ratio column is each way's whole loop against qulacs'.

Run (qulacs and qiskit-aer optional; OMP_NUM_THREADS is set to 1 here):
    PYTHONPATH=build:python python3 benchmarks/bench_qaoa.py [--sizes 8 10 12] [--repeats 5]
"""

import argparse
import os

os.environ.setdefault("OMP_NUM_THREADS", "1")  # qulacs: one thread, as the others
os.environ.setdefault("QULACS_PARALLEL_NQUBIT_THRESHOLD", "64")

import time  # noqa: E402

import networkx as nx  # noqa: E402
import numpy as np  # noqa: E402

import vesko_core  # noqa: E402
import vesko_core_arrays  # noqa: E402
from numpy_peers import qubo_energies_vectorised as numpy_energies  # noqa: E402

try:
    import qulacs
except ImportError:
    qulacs = None
try:
    import qiskit
    from qiskit_aer import AerSimulator
except ImportError:
    AerSimulator = None

GRID_POINTS = {8: 400, 10: 400, 12: 400, 14: 100, 16: 36, 18: 16, 20: 9, 22: 4}


def problem(n, seed=11):
    graph = nx.random_regular_graph(3, n, seed=seed)
    rng = np.random.default_rng(seed)
    edges = [(u, v, float(w)) for (u, v), w in zip(sorted(graph.edges()), 0.5 + rng.random(graph.number_of_edges()))]
    qubo = []
    for u, v, w in edges:
        qubo += [((u, u), -w), ((v, v), -w), ((u, v), 2.0 * w)]
    side = int(round(GRID_POINTS.get(n, 4) ** 0.5))
    grid = [(g, b) for g in np.linspace(0.1, np.pi, side) for b in np.linspace(0.1, np.pi / 2, side)]
    return edges, qubo, grid


def gate_list(edges, n, gamma, beta):
    gates = [("h", [q], []) for q in range(n)]
    for u, v, w in edges:
        gates += [("cx", [u, v], []), ("rz", [v], [2.0 * gamma * w]), ("cx", [u, v], [])]
    gates += [("rx", [q], [2.0 * beta]) for q in range(n)]
    return gates


class Phases:
    """Accumulated wall time per phase of one loop."""

    def __init__(self):
        self.times = {}
        self.last = time.perf_counter()

    def mark(self, phase):
        now = time.perf_counter()
        self.times[phase] = self.times.get(phase, 0.0) + now - self.last
        self.last = now


def loop_vesko(module, edges, n, grid, energies):
    phases = Phases()
    values = []
    for gamma, beta in grid:
        phases.mark("other")
        gates = gate_list(edges, n, gamma, beta)
        phases.mark("build")
        psi = module.run_statevector(gates, n)
        phases.mark("call")
        if module is vesko_core:
            psi = np.array(psi).view(np.complex128).ravel()
            phases.mark("to-numpy")
        values.append(np.abs(psi) ** 2 @ energies)
        phases.mark("numpy")
        empty = module.run_statevector([], n)  # the state and its result without any gate
        phases.mark("empty call")
        del empty
    return phases.times, values


def qulacs_loop_factory(edges, n):
    circuit = qulacs.ParametricQuantumCircuit(n)
    for q in range(n):
        circuit.add_H_gate(q)
    for u, v, _ in edges:
        circuit.add_CNOT_gate(u, v)
        circuit.add_parametric_RZ_gate(v, 0.0)
        circuit.add_CNOT_gate(u, v)
    for q in range(n):
        circuit.add_parametric_RX_gate(q, 0.0)
    state = qulacs.QuantumState(n)

    def loop(grid, energies):
        phases = Phases()
        values = []
        for gamma, beta in grid:
            phases.mark("other")
            # qulacs' rotations take the opposite sign: our rz(t) is its RZ(-t).
            k = 0
            for _, _, w in edges:
                circuit.set_parameter(k, -2.0 * gamma * w)
                k += 1
            for _ in range(n):
                circuit.set_parameter(k, -2.0 * beta)
                k += 1
            phases.mark("params")
            state.set_zero_state()
            circuit.update_quantum_state(state)
            phases.mark("gates")
            psi = state.get_vector()
            phases.mark("result")
            values.append(np.abs(psi) ** 2 @ energies)
            phases.mark("numpy")
        return phases.times, values

    return loop


def aer_loop_factory(edges, n):
    gamma, beta = qiskit.circuit.Parameter("gamma"), qiskit.circuit.Parameter("beta")
    circuit = qiskit.QuantumCircuit(n)
    circuit.h(range(n))
    for u, v, w in edges:
        circuit.cx(u, v)
        circuit.rz(2.0 * w * gamma, v)
        circuit.cx(u, v)
    circuit.rx(2.0 * beta, range(n))
    circuit.save_statevector()
    simulator = AerSimulator(method="statevector", max_parallel_threads=1, max_parallel_experiments=1,
                             max_parallel_shots=1, statevector_parallel_threshold=64)
    compiled = qiskit.transpile(circuit, simulator, optimization_level=0)

    def loop(grid, energies):
        phases = Phases()
        values = []
        for g, b in grid:
            phases.mark("other")
            result = simulator.run(compiled, parameter_binds=[{gamma: [g], beta: [b]}]).result()
            psi = np.asarray(result.get_statevector())
            phases.mark("run")
            values.append(np.abs(psi) ** 2 @ energies)
            phases.mark("numpy")
        return phases.times, values

    return loop


def best_split(runs):
    """The phases of the loop with the least total (the 'empty call' phase apart)."""
    def total(times):
        return sum(t for phase, t in times.items() if phase not in ("other", "empty call"))
    return min(runs, key=total), min(total(times) for times in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[8, 10, 12, 14, 16, 18, 20])
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    print(f"numpy {np.__version__}; qulacs {'absent' if qulacs is None else qulacs.__version__ if hasattr(qulacs, '__version__') else 'present'}; "
          f"qiskit-aer {'absent' if AerSimulator is None else 'present'}; OMP_NUM_THREADS={os.environ['OMP_NUM_THREADS']}")
    for n in args.sizes:
        edges, qubo, grid = problem(n)
        start = time.perf_counter()
        energies = vesko_core_arrays.qubo_energies(qubo, n)
        energies_time = time.perf_counter() - start
        start = time.perf_counter()
        reference_energies = numpy_energies(qubo, n)
        numpy_energies_time = time.perf_counter() - start
        assert energies.tobytes() == reference_energies.tobytes()
        ways = {"arrays": lambda: loop_vesko(vesko_core_arrays, edges, n, grid, energies),
                "lists": lambda: loop_vesko(vesko_core, edges, n, grid, energies)}
        if qulacs is not None:
            qulacs_loop = qulacs_loop_factory(edges, n)
            ways["qulacs"] = lambda: qulacs_loop(grid, energies)
        if AerSimulator is not None:
            aer_loop = aer_loop_factory(edges, n)
            ways["aer"] = lambda: aer_loop(grid, energies)
        runs = {name: [] for name in ways}
        values = {}
        for _ in range(args.repeats):
            for name, way in ways.items():
                times, values[name] = way()
                runs[name].append(times)
        for name in values:  # every way computes the same expectations
            assert np.allclose(values[name], values["arrays"], rtol=1e-9, atol=1e-9), name
        assert values["arrays"] == values["lists"]  # bit for bit
        points = len(grid)
        print(f"\n{n} qubits, {len(edges)} edges, {points} grid points; energies once: qubo_energies "
              f"{energies_time * 1e3:.2f} ms, numpy {numpy_energies_time * 1e3:.2f} ms")
        reference = best_split(runs["qulacs"])[1] if "qulacs" in runs else None
        for name, way_runs in runs.items():
            times, total = best_split(way_runs)
            if name in ("arrays", "lists"):
                split = {"build": times["build"], "gates": times["call"] - times["empty call"],
                         "state+result": times["empty call"]}
                if name == "lists":
                    split["to-numpy"] = times["to-numpy"]
                split["numpy"] = times["numpy"]
            else:
                split = {phase: t for phase, t in times.items() if phase != "other"}
            ratio = f"{total / reference:6.2f}" if reference else "     -"
            parts = ", ".join(f"{phase} {t / points * 1e6:.1f}" for phase, t in split.items())
            print(f"  {name:7s} {total / points * 1e6:10.1f} us/point  vs qulacs {ratio}   ({parts} us)")


if __name__ == "__main__":
    main()
