"""The statevector's blocked execution: gates run a cache-sized block of the state at
a time, which must not change a bit. tests/native/statevector_blocks.cpp runs the
engine with blocks far smaller than the machine's, so that every gate crosses a
block boundary on states the pure-Python reference runs quickly, and compares
blocked runs of large states with the run that takes the whole state as one
block, one pass per gate. The module's own runs at the machine's block size are
compared with that run too."""

import math
import random
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest
import vesko_core
import vesko_core_arrays
from reference_statevector import run_statevector as reference_run
from test_statevector import SINGLE, TWO, exact, random_angle, random_circuit

ROOT = Path(__file__).resolve().parent.parent
COMPILER = shutil.which("g++") or shutil.which("c++") or shutil.which("clang++")
SOURCES = ["tests/native/statevector_blocks.cpp", "src/sim/statevector_backend.cpp",
           "src/sim/statevector_engine.cpp", "src/runtime/interrupt.cpp", "src/runtime/cache.cpp",
           "src/runtime/memory.cpp"]


@pytest.fixture(scope="module")
def blocks(tmp_path_factory):
    if COMPILER is None:
        pytest.skip("no C++ compiler to build the blocked engine's driver")
    binary = tmp_path_factory.mktemp("blocks") / "statevector_blocks"
    subprocess.run([COMPILER, "-std=c++20", "-O1", "-ffp-contract=off", "-DVESKO_TEST_LANE_WIDTHS", f"-I{ROOT / 'src'}",
                    *(str(ROOT / source) for source in SOURCES), "-o", str(binary)], check=True, timeout=300)
    return binary


def circuit_text(circuit, n_qubits):
    lines = [str(n_qubits)]
    for name, qubits, params in circuit:
        lines.append(f"{name}|{' '.join(map(str, qubits))}|{' '.join(float(p).hex() for p in params)}")
    return "\n".join(lines) + "\n"


# The kernels the processor's tier picks, and those of two and of eight lanes
# (the SSE2 and AVX-512 code's logic, compiled for this machine).
LANES = [None, 2, 8]


def blocked_parts(binary, circuit, n_qubits, block_qubits, lanes=None):
    """The parts of the run's amplitudes, as the bit patterns of their doubles."""
    command = [str(binary), "run", str(block_qubits)] + ([str(lanes)] if lanes else [])
    out = subprocess.run(command, input=circuit_text(circuit, n_qubits).encode(), capture_output=True, check=True,
                         timeout=240).stdout
    return np.frombuffer(out, dtype=np.uint64)


def blocked_run(binary, circuit, n_qubits, block_qubits, lanes=None):
    parts = blocked_parts(binary, circuit, n_qubits, block_qubits, lanes).view(np.float64).tolist()
    return list(zip(parts[0::2], parts[1::2]))


def assert_every_width_matches(binary, circuit, n_qubits, block_qubits):
    expected = exact(reference_run(circuit, n_qubits))
    for lanes in LANES:
        assert exact(blocked_run(binary, circuit, n_qubits, block_qubits, lanes)) == expected, f"{lanes} lanes"


def same_as_one_block(binary, circuit, n_qubits, block_sizes):
    result = subprocess.run([str(binary), "compare", *map(str, block_sizes)], input=circuit_text(circuit, n_qubits),
                            capture_output=True, text=True, timeout=240)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout.strip() == "equal"


def every_position(rng, n_qubits):
    """Each single-qubit gate on each qubit and each two-qubit gate on each ordered
    pair (equal qubits included), shuffled, after a prefix that makes every
    amplitude differ."""
    gates = [(name, [q], [random_angle(rng) for _ in range(3)]) for name in SINGLE for q in range(n_qubits)]
    gates += [(name, [a, b], []) for name in TWO for a in range(n_qubits) for b in range(n_qubits)]
    rng.shuffle(gates)
    return random_circuit(rng, n_qubits, 12) + gates


def runs_below_and_above(rng, n_qubits, block_qubits):
    """Long runs of gates on the qubits inside a block, then on those above it, then
    two-qubit gates with one qubit on each side, in both roles."""
    low, high = range(block_qubits), range(block_qubits, n_qubits)
    def run(qubits, count):
        return [(rng.choice(SINGLE), [rng.choice(qubits)], [random_angle(rng) for _ in range(3)]) for _ in range(count)]
    crossing = []
    for _ in range(30):
        a, b = rng.choice(low), rng.choice(high)
        crossing.append((rng.choice(TWO), [a, b] if rng.random() < 0.5 else [b, a], []))
    return random_circuit(rng, n_qubits, 4) + run(low, 40) + run(high, 40) + crossing + run(list(low) + list(high), 30)


@pytest.mark.same_on_every_build
@pytest.mark.parametrize("n_qubits, block_qubits", [(4, 2), (6, 2), (6, 3), (8, 3), (9, 4), (10, 5)])
def test_small_blocks_match_the_reference(blocks, n_qubits, block_qubits):
    rng = random.Random(n_qubits * 100 + block_qubits)
    for circuit in (every_position(rng, n_qubits), runs_below_and_above(rng, n_qubits, block_qubits),
                    random_circuit(rng, n_qubits, 80)):
        assert_every_width_matches(blocks, circuit, n_qubits, block_qubits)


def conjugations(rng, n_qubits):
    """cx c,t; U on t; cx c,t for every ordered pair of qubits (the engine runs each
    triple as one gate), between gates that keep the amplitudes apart."""
    gates = []
    for c in range(n_qubits):
        for t in range(n_qubits):
            if c != t:
                gates += [("cx", [c, t], []), (rng.choice(SINGLE), [t], [random_angle(rng) for _ in range(3)]),
                          ("cx", [c, t], []), ("ry", [rng.randrange(n_qubits)], [random_angle(rng)])]
    return random_circuit(rng, n_qubits, 6) + gates


@pytest.mark.parametrize("n_qubits", [3, 6])
def test_conjugated_gates_in_one_block_match_the_reference(n_qubits):
    # Every control and target position, qubit 0 and the lanes of one register included.
    circuit = conjugations(random.Random(n_qubits), n_qubits)
    assert exact(vesko_core.run_statevector(circuit, n_qubits)) == exact(reference_run(circuit, n_qubits))


@pytest.mark.same_on_every_build
@pytest.mark.parametrize("n_qubits, block_qubits", [(5, 2), (7, 3), (8, 5)])
def test_conjugated_gates_across_blocks_match_the_reference(blocks, n_qubits, block_qubits):
    assert_every_width_matches(blocks, conjugations(random.Random(n_qubits), n_qubits), n_qubits, block_qubits)


@pytest.mark.same_on_every_build
@pytest.mark.parametrize("angle", [math.nan, math.inf, -math.inf, -0.0])
def test_awkward_angles_inside_a_blocked_run(blocks, angle):
    # Zero matrix entries times an infinite or NaN amplitude are NaN, and the
    # signs of zeros survive: the blocked run keeps every one of them.
    rng = random.Random(5)
    n = 7
    circuit = random_circuit(rng, n, 10)
    for q in [0, 6, 3, 5, 1]:
        circuit += [("rx", [q], [angle]), ("cx", [q, (q + 4) % n], []), ("u", [(q + 2) % n], [0.3, angle, 1.1]),
                    ("x", [q], []), ("y", [(q + 5) % n], []), ("z", [q], []), ("cz", [q, 6 - q], []),
                    ("cx", [q, (q + 1) % n], []), ("rz", [(q + 1) % n], [angle]), ("cx", [q, (q + 1) % n], [])]
    assert_every_width_matches(blocks, circuit, n, 3)


@pytest.mark.same_on_every_build
@pytest.mark.not_under_emulation
@pytest.mark.parametrize("n_qubits", [20, 24])
def test_large_states_blocked_as_in_one_pass_per_gate(blocks, n_qubits):
    rng = random.Random(n_qubits)
    circuit = random_circuit(rng, n_qubits, 0) + runs_below_and_above(rng, n_qubits, 15)[n_qubits:]
    if n_qubits == 24:
        circuit = circuit[:n_qubits] + rng.sample(circuit[n_qubits:], 40)
    assert same_as_one_block(blocks, circuit, n_qubits, [15] if n_qubits == 24 else [15, 3])


@pytest.mark.not_under_emulation
@pytest.mark.not_under_sanitizer  # the sanitized build's blocks are tiny on purpose, not this machine's
def test_the_module_at_its_own_block_size_matches_one_pass_per_gate(blocks):
    # The module's blocks are sized from this machine's cache: its run of a
    # 22-qubit circuit equals the engine's run with the whole state as one block.
    rng = random.Random(22)
    n = 22
    circuit = [("h", [q], []) for q in range(n)] + every_position(rng, n)[12:][:100]
    ours = vesko_core_arrays.run_statevector(circuit, n).view(np.float64)
    whole = blocked_parts(blocks, circuit, n, n).view(np.float64)
    nan = np.isnan(whole)
    assert np.array_equal(np.isnan(ours), nan)  # NaN equals any NaN, as everywhere in the suite
    assert np.array_equal(ours[~nan].view(np.uint64), whole[~nan].view(np.uint64))


def test_a_list_failing_in_its_last_instruction_runs_nothing():
    # Every instruction is checked before the first gate runs, so a long list that
    # would run for a while fails at once, naming its last instruction.
    n = 22
    circuit = [("h", [q], []) for q in range(n)] * 4 + [("cx", [0, 1], [])] * 50 + [("rz", [n - 1], [])]
    with pytest.raises(BaseException) as caught:
        vesko_core.run_statevector(circuit, n)
    assert type(caught.value).__qualname__ == "InternalError"
    assert caught.value.args == ("index out of bounds: the len is 0 but the index is 0",)
    with pytest.raises(ValueError, match="^'H' is not a single-qubit gate$"):
        vesko_core_arrays.run_statevector(circuit[:-1] + [("H", [3], [])], n)
