"""The statevector cases of the harness: our run_statevector and its peers, each
starting from the same Python gate list and building its own circuit from it
inside the timed call, as a user with a gate list would.

- `whole_call_case(n)`: one call of 60 gates, to each simulator's amplitudes
  (ours: the contract's list of (real, imag) tuples; the peers: a numpy array).
- `per_gate_case(n)`: time per gate, the slope of call time over three circuit
  lengths; the call's fixed cost (the state, the result list) is the intercept.
- `family_case(n, family)`: time per gate of two circuit families, layers of
  rx, h and cx, and a QAOA ring (cx-rz-cx per edge, an rx mixer), ours through
  vesko_core_arrays (a numpy result, so no result list in the intercept), each
  beside one streaming pass over the state.
"""

import numpy as np
import vesko_core
import vesko_core_arrays

import inputs
import numpy_peers
from _measures import Calls, Slope

PEER_NAMES = ("qulacs", "qiskit", "qiskit-aer")


def gate_list(n, count):
    """`count` gates (h, rz, cx over the qubits in turn), the same at every size, so
    that the time grows as 2^n alone."""
    gates = []
    for k in range(count // 3):
        q = k % n
        gates += [("h", [q], []), ("rz", [(q + 1) % n], [inputs.ANGLE]), ("cx", [q, (q + 1) % n], [])]
    return gates


def layers(n, count):
    """`count` gates of layers of rx on every qubit, h on every qubit, and a chain of
    cx from each qubit to the next."""
    gates = []
    while len(gates) < count:
        gates += [("rx", [q], [inputs.ANGLE + 0.01 * q]) for q in range(n)]
        gates += [("h", [q], []) for q in range(n)]
        gates += [("cx", [q, q + 1], []) for q in range(n - 1)]
    return gates[:count]


def qaoa_ring(n, count):
    """`count` gates of QAOA layers on a ring: cx-rz-cx on each edge (q, q + 1), then rx
    on every qubit."""
    gates = []
    while len(gates) < count:
        for q in range(n):
            gates += [("cx", [q, (q + 1) % n], []), ("rz", [(q + 1) % n], [inputs.ANGLE]), ("cx", [q, (q + 1) % n], [])]
        gates += [("rx", [q], [2 * inputs.ANGLE]) for q in range(n)]
    return gates[:count]


FAMILIES = {"layers": layers, "qaoa ring": qaoa_ring}


def qulacs_circuit(qulacs, gates, n):
    circuit = qulacs.QuantumCircuit(n)
    for name, qubits, params in gates:
        if name == "h":
            circuit.add_H_gate(qubits[0])
        elif name == "cx":
            circuit.add_CNOT_gate(qubits[0], qubits[1])
        elif name == "rz":
            circuit.add_RZ_gate(qubits[0], -params[0])  # qulacs' rotations turn the other way
        elif name == "rx":
            circuit.add_RX_gate(qubits[0], -params[0])
        else:
            raise ValueError(name)
    return circuit


def qiskit_circuit(qiskit, gates, n):
    circuit = qiskit.QuantumCircuit(n)
    for name, qubits, params in gates:
        if name in ("h", "cx"):
            getattr(circuit, name)(*qubits)
        else:
            getattr(circuit, name)(params[0], qubits[0])
    return circuit


def simulators(peers, n, ours=None):
    """name -> function of a gate list returning that simulator's amplitudes, for ours
    (vesko_core's list unless `ours` is given) and each installed peer; every peer
    runs on one thread and builds its circuit from the gate list inside the call."""
    runs = {"ours": ours or (lambda gates: vesko_core.run_statevector(gates, n))}
    if "qulacs" in peers:
        qulacs = peers["qulacs"]
        state = qulacs.QuantumState(n)

        def with_qulacs(gates):
            circuit = qulacs_circuit(qulacs, gates, n)
            state.set_zero_state()
            circuit.update_quantum_state(state)
            return state.get_vector()

        runs["qulacs"] = with_qulacs
    if "qiskit" in peers:
        from qiskit.quantum_info import Statevector

        runs["qiskit"] = lambda gates: Statevector(qiskit_circuit(peers["qiskit"], gates, n)).data
    if "qiskit-aer" in peers and "qiskit" in peers:
        simulator = peers["qiskit-aer"].AerSimulator(method="statevector", max_parallel_threads=1)

        def with_aer(gates):
            circuit = qiskit_circuit(peers["qiskit"], gates, n)
            circuit.save_statevector()
            return np.asarray(simulator.run(circuit).result().get_statevector())

        runs["qiskit-aer"] = with_aer
    return runs


def memory_pass(n):
    """One read and one write of the whole state in place (numpy negates its 2^(n+1)
    doubles): the least memory traffic one gate can cost."""
    state = np.zeros(2 << n)
    return lambda: np.negative(state, out=state)


def result_floor(n):
    """The contract's result list made at C speed: 2^n new tuples zipped from two ready
    lists of distinct floats (no new floats, so a lower bound)."""
    real, imag = np.arange(1 << n, dtype=np.float64).tolist(), np.arange(1 << n, dtype=np.float64).tolist()
    return lambda: list(zip(real, imag))


def whole_call_case(peers, n):
    gates = gate_list(n, 60)
    runs = simulators(peers, n)
    calls = {name: (lambda run=run: run(gates)) for name, run in runs.items()}
    calls["numpy"] = lambda: numpy_peers.numpy_run(gates, n)
    one_pass, make_result = memory_pass(n), result_floor(n)

    def floor():
        for _ in gates:
            one_pass()
        return make_result()

    return Calls(calls.pop("ours"), calls, floor)


# Circuit lengths of the slope: the longest makes the gates outweigh the call's
# fixed cost (its result list) several times over, the shortest leaves room below.
PER_GATE_LENGTHS = {8: (60, 240, 420), 10: (60, 240, 420), 12: (60, 240, 420), 14: (60, 180, 300),
                    16: (30, 120, 210), 18: (30, 120, 210), 20: (30, 90, 150), 22: (24, 72, 120),
                    24: (24, 72, 120)}


def per_gate_case(peers, n):
    lengths = PER_GATE_LENGTHS.get(n, (24, 72, 120))
    runs = simulators(peers, n)
    # Ours and the compiled simulators; qiskit's Statevector (numpy) is timed on whole calls.
    chosen = {name: run for name, run in runs.items() if name != "qiskit"}

    def of_length(run):
        return lambda length: (lambda gates=gate_list(n, length): run(gates))

    return Slope(lengths, {name: of_length(run) for name, run in chosen.items()},
                 unit_floor=memory_pass(n), fixed_floor=result_floor(n))


# Circuit lengths of the families' slopes: whole layers' worth of gates at every
# size, enough that the gates outweigh the call's fixed cost.
FAMILY_LENGTHS = {8: (64, 256, 448), 10: (64, 256, 448), 12: (64, 256, 448), 14: (64, 192, 320),
                  16: (48, 144, 240), 18: (48, 144, 240), 20: (48, 144, 240), 22: (48, 120, 192),
                  24: (48, 120, 192)}


def family_case(peers, n, family):
    make = FAMILIES[family]
    runs = simulators(peers, n, ours=lambda gates: vesko_core_arrays.run_statevector(gates, n))
    chosen = {name: run for name, run in runs.items() if name != "qiskit"}

    def of_length(run):
        return lambda length: (lambda gates=make(n, length): run(gates))

    return Slope(FAMILY_LENGTHS.get(n, (48, 120, 192)), {name: of_length(run) for name, run in chosen.items()},
                 unit_floor=memory_pass(n))
