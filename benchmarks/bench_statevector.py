"""Times run_statevector per gate against one memory pass over the state, qulacs and
qiskit (when installed), and times the result conversion on its own.

Run: PYTHONPATH=build:python python3 benchmarks/bench_statevector.py
Targets: every gate within 1.5x of one memory pass of the state; the whole call,
result list included, no slower than qiskit's Statevector on the same circuit.
"""

import math
import os
import sys

# Peers run single-threaded, like the native kernel (set before they load OpenMP).
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import vesko_core  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
sys.path.insert(0, os.path.dirname(__file__))
from _timing import best_of, ms  # noqa: E402
from reference_statevector import run_statevector as reference_run  # noqa: E402

try:
    import qulacs
except ImportError:
    qulacs = None
try:
    import qiskit
    from qiskit.quantum_info import Statevector
except ImportError:
    qiskit = None

ANGLE = 0.3


def layers(n, count):
    """`count` layers of h on every qubit, rz on every qubit and a cx chain."""
    gates = []
    for _ in range(count):
        gates += [("h", [q], []) for q in range(n)]
        gates += [("rz", [q], [ANGLE]) for q in range(n)]
        gates += [("cx", [q, q + 1], []) for q in range(n - 1)]
    return gates


def qulacs_circuit(gates, n):
    circuit = qulacs.QuantumCircuit(n)
    for name, qubits, params in gates:
        if name == "h":
            circuit.add_H_gate(qubits[0])
        elif name == "rz":
            circuit.add_RZ_gate(qubits[0], params[0])
        else:
            circuit.add_CNOT_gate(qubits[0], qubits[1])
    return circuit


def qiskit_circuit(gates, n):
    circuit = qiskit.QuantumCircuit(n)
    for name, qubits, params in gates:
        if name == "h":
            circuit.h(qubits[0])
        elif name == "rz":
            circuit.rz(params[0], qubits[0])
        else:
            circuit.cx(qubits[0], qubits[1])
    return circuit


def numpy_run(gates, n):
    """The same gate formulas vectorised with numpy over each gate's pairs."""
    state = np.zeros(1 << n, dtype=complex)
    state[0] = 1.0
    s = 0.7071067811865476
    for name, qubits, params in gates:
        q = qubits[0]
        view = state.reshape(-1, 2, 1 << q)
        if name == "cx":
            t = qubits[1]
            index = np.arange(1 << n)
            mask = ((index >> q) & 1 == 1) & ((index >> t) & 1 == 0)
            j = index[mask]
            state[j], state[j + (1 << t)] = state[j + (1 << t)], state[j].copy()
            continue
        if name == "h":
            m00, m01, m10, m11 = s, s, s, -s
        else:
            c, sn = math.cos(params[0] * 0.5), math.sin(params[0] * 0.5)
            m00, m01, m10, m11 = complex(c, -sn), 0, 0, complex(c, sn)
        a0, a1 = view[:, 0, :].copy(), view[:, 1, :].copy()
        view[:, 0, :] = m01 * a1 + m00 * a0
        view[:, 1, :] = m11 * a1 + m10 * a0
    return state


def main():
    print("run_statevector: time per gate (layers of h, rz, cx), best of several runs")
    for n in (20, 22):
        source = np.zeros(1 << n, dtype=complex)
        target = np.empty_like(source)
        memory_pass = best_of(lambda: np.copyto(target, source), 10)
        print(f"\nn = {n}: one memory pass (numpy copy of {source.nbytes >> 20} MiB) {ms(memory_pass)}")
        # Time per gate from two runs of 1x and 4x the gates: the difference
        # cancels the allocation and the result conversion.
        for label, one_pass in [
            ("h", [("h", [q], []) for q in range(n)]),
            ("rz", [("rz", [q], [ANGLE]) for q in range(n)]),
            ("cx", [("cx", [q, (q + 1) % n], []) for q in range(n)]),
            ("layers", layers(n, 1)),
        ]:
            short = best_of(lambda: vesko_core.run_statevector(one_pass, n), 3)
            long = best_of(lambda: vesko_core.run_statevector(one_pass * 4, n), 3)
            per_gate = (long - short) / (3 * len(one_pass))
            print(f"  native {label:6s} per gate {ms(per_gate)}   {per_gate / memory_pass:5.2f}x one memory pass")

        gates = layers(n, 2)
        native_total = best_of(lambda: vesko_core.run_statevector(gates, n), 3)
        print(f"  native whole call, {len(gates)} gates, result list included {ms(native_total)}")
        if qulacs is not None:
            circuit = qulacs_circuit(gates, n)
            state = qulacs.QuantumState(n)

            def run_qulacs():
                state.set_zero_state()
                circuit.update_quantum_state(state)

            per_gate = best_of(run_qulacs, 3) / len(gates)
            print(f"  qulacs per gate {ms(per_gate)} (same layers, single thread)")
        else:
            print("  qulacs not installed")
        if qiskit is not None:
            circuit = qiskit_circuit(gates, n)
            peer = best_of(lambda: Statevector(circuit), 2)
            print(f"  qiskit Statevector whole call {ms(peer)}   native/qiskit {native_total / peer:5.2f}")
        else:
            print("  qiskit not installed")
        if n == 20:
            numpy_time = best_of(lambda: numpy_run(gates, n), 1)
            print(f"  numpy-vectorised whole run {ms(numpy_time)}   native/numpy {native_total / numpy_time:5.3f}")

    n = 10
    gates = layers(n, 3)
    native = best_of(lambda: vesko_core.run_statevector(gates, n), 5)
    python = best_of(lambda: reference_run(gates, n), 1)
    print(f"\nn = {n}, {len(gates)} gates: native {ms(native)}, pure-Python reference {ms(python)}, "
          f"speed-up {python / native:7.0f}x")

    print("\nresult conversion alone (empty gate list: allocation plus the list of tuples)")
    for n in (20, 22, 24):
        size = 1 << n
        native = best_of(lambda: vesko_core.run_statevector([], n), 3 if n < 24 else 2)
        parts = np.zeros(2 * size)
        floor = best_of(lambda: parts.tolist(), 3 if n < 24 else 2)
        print(f"  n = {n}: {ms(native)}  ({native / size * 1e9:5.1f} ns per amplitude); "
              f"numpy tolist of the {2 * size} floats alone {ms(floor)}")


if __name__ == "__main__":
    main()
