"""simulate_qubo_runs: the SplitMix64 stream and draw order, energies bit for bit
against the reference, independence from the pool size, fork safety, errors."""

import math
import multiprocessing
import os
import pickle
import subprocess
import sys
from pathlib import Path

import pytest

import reference_runs as ref
import vesko_core
from helpers import float_bits, random_weight, same_floats
from surface import InternalError
from waits import WAIT, end_processes

runs = vesko_core.simulate_qubo_runs
SEED0_UNIFORMS = [0.8833108082136426, 0.43152799704850997, 0.026433771592597743, 0.9708819781538285]


def test_seed_zero_stream():
    assert next(ref.splitmix64(0)) == 0xE220A8397B1DCDAF
    draws = ref.uniforms(0)
    assert [next(draws) for _ in range(4)] == SEED0_UNIFORMS
    # A noise level equal to a draw does not flip it (strictly greater), the next
    # double up does: this pins each native draw to the last bit.
    for k, u in enumerate(SEED0_UNIFORMS):
        below = [int(v < u) for v in SEED0_UNIFORMS]
        assert runs([], [0, 0, 0, 0], 1, u, 0)[0] == [below]
        assert runs([], [0, 0, 0, 0], 1, math.nextafter(u, 1.0), 0)[0][0][k] == 1


def test_worked_example():
    assert runs([], [0, 0, 0, 0], 1, 0.5, 0)[0] == [[0, 1, 1, 0]]


def compare_with_reference(qubo, base_bits, n_runs, noise_level, seed):
    got = runs(qubo, base_bits, n_runs, noise_level, seed)
    want = ref.simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)
    assert got[0] == want[0]
    assert same_floats(got[1], want[1])


# The last two sizes are large enough to be evaluated on the pool.
@pytest.mark.parametrize("n_vars, n_runs, n_terms", [(1, 3, 5), (4, 9, 30), (7, 17, 80), (30, 40, 60),
                                                     (64, 260, 80), (20, 1100, 40)])
def test_matches_reference(rng, n_vars, n_runs, n_terms):
    for _ in range(3):
        bits = [rng.choice([0, 1, 1, 0, 2, 255, 7]) for _ in range(n_vars)]
        special = rng.choice([0.0, 0.02])
        qubo = [((rng.randrange(n_vars), rng.randrange(n_vars)), random_weight(rng, special))
                for _ in range(rng.randrange(n_terms // 2, n_terms))]
        compare_with_reference(qubo, bits, n_runs, rng.choice([0.1, 0.5, 0.9]), rng.getrandbits(64))


@pytest.mark.parametrize(
    "qubo, base_bits, n_runs, noise, expected",
    [
        ([((9, 9), 1.0)], [0, 1], 0, 0.5, ([], [])),  # nothing evaluated, no fault
        ([], [0, 1], 2, 0.0, ([[0, 1], [0, 1]], [-0.0, -0.0])),
        ([], [], 3, 0.5, ([[], [], []], [-0.0, -0.0, -0.0])),
        ([((0, 1), 1.0)], [0, 1, 2, 255], 1, 1.0, ([[1, 0, 255, 2]], [0.0])),
        ([((2, 2), 1.0)], [0, 0, 2], 1, 2.0, ([[1, 1, 255]], [65025.0])),  # 255 * (255 * 1)
        ([((0, 0), 1.0)], [1], 1, math.nan, ([[1]], [1.0])),  # NaN never flips
        ([((0, 0), -0.0), ((0, 1), -0.0)] * 9, [1, 1], 9, 0.0, ([[1, 1]] * 9, [-0.0] * 9)),  # the sign of w survives
        ([((0, 0), 1.0)], [1], 1, -3.0, ([[1]], [1.0])),
    ],
)
def test_edge_cases(qubo, base_bits, n_runs, noise, expected):
    got = runs(qubo, base_bits, n_runs, noise, 1)
    assert got[0] == expected[0] and same_floats(got[1], expected[1])


def test_first_runs_do_not_depend_on_later_ones():
    qubo = [((0, 1), -1.0), ((2, 2), 0.5), ((1, 3), 2.0)]
    long = runs(qubo, [0, 1, 0, 1], 50, 0.3, 99)
    short = runs(qubo, [0, 1, 0, 1], 7, 0.3, 99)
    assert long[0][:7] == short[0] and long[1][:7] == short[1]


def test_every_pair_takes_one_draw():
    # Run 1 of four variables sees draws 4..7 of the stream, whatever the flips of run 0.
    draws = list(zip(range(8), ref.uniforms(0)))
    second = [int(0.5 > u) for _, u in draws[4:]]
    assert runs([], [0, 0, 0, 0], 2, 0.5, 0)[0][1] == second
    assert runs([], [0, 0, 0, 0], 2, 0.0, 0)[0] == [[0, 0, 0, 0]] * 2


def test_bytes_are_a_sequence_of_bits():
    assert runs([], b"\x00\x01\xff", 1, 0.0, 0)[0] == [[0, 1, 255]]


@pytest.mark.parametrize(
    "args, error, message",
    [
        (([], "01", 1, 0.5, 0), TypeError, "argument 'base_bits': a str is not accepted where a sequence is expected"),
        (([], [0, 256], 1, 0.5, 0), OverflowError, "out of range integral type conversion attempted"),
        (([], [0], -1, 0.5, 0), OverflowError, None),
        (([], [0], 1, "x", 0), TypeError, None),
        (([], [0], 1, 0.5, 2**64), OverflowError, None),
    ],
)
def test_argument_errors(args, error, message):
    with pytest.raises(error) as caught:
        runs(*args)
    if message:
        assert str(caught.value) == message


@pytest.mark.parametrize(
    "qubo, base_bits, message",
    [
        ([((0, 2), 1.0)], [0, 1], "index out of bounds: the len is 2 but the index is 2"),
        ([((0, 1), 1.0), ((5, 3), 1.0), ((4, 4), 1.0)], [0, 1], "index out of bounds: the len is 2 but the index is 5"),
        ([((0, 0), 1.0)], [], "index out of bounds: the len is 0 but the index is 0"),
    ],
)
def test_term_out_of_range_is_an_internal_fault(qubo, base_bits, message):
    for n_runs in (1, 20000):  # evaluated serially and on the pool
        with pytest.raises(InternalError) as caught:
            runs(qubo, base_bits, n_runs, 0.5, 3)
        assert caught.value.args == (message,)


@pytest.mark.parametrize(
    "n_runs, base_bits",
    [(2**40, [0] * 1000), (2**63, [0, 1]), (2**64 - 1, []), (2**62, [])],
)
def test_results_beyond_memory_are_memory_errors(n_runs, base_bits):
    with pytest.raises(MemoryError):
        runs([((0, 0), 1.0)] if base_bits else [], base_bits, n_runs, 0.5, 0)


# ---------------------------------------------------------------------------
# The pool: the same bits for every worker count, and a working pool after fork.

BIG_CASE = """
import pickle, random, sys, vesko_core
rng = random.Random(5)
qubo = [((rng.randrange(150), rng.randrange(150)), rng.uniform(-3, 3)) for _ in range(1500)]
qubo += [((3, 4), float("nan")), ((5, 5), -0.0)] if sys.argv[1] == "special" else []
out = vesko_core.simulate_qubo_runs(qubo, [rng.randrange(2) for _ in range(150)], 2003, 0.2, 77)
try:
    vesko_core.simulate_qubo_runs(qubo + [((1, 150), 1.0)], [0] * 150, 3000, 0.2, 77)
except BaseException as error:
    fault = (type(error).__name__, error.args)
sys.stdout.buffer.write(pickle.dumps((out[0], [x.hex() for x in out[1]], fault)))
"""


def run_pinned(cpus, variant):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run(
        [sys.executable, "-c", BIG_CASE, variant], capture_output=True, env=env, timeout=120,
        preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None,
    )
    assert done.returncode == 0, done.stderr.decode()
    return pickle.loads(done.stdout)


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="needs CPU affinity")
@pytest.mark.parametrize("variant", ["plain", "special"])
def test_result_does_not_depend_on_the_number_of_workers(variant):
    one = run_pinned({min(os.sched_getaffinity(0))}, variant)
    every = run_pinned(None, variant)
    assert one == every
    assert one[2] == ("InternalError", ("index out of bounds: the len is 150 but the index is 150",))


def _child_runs(queue):
    queue.put(runs([((0, 1), 1.0), ((1, 1), -0.5)], [0, 1], 4000, 0.5, 11)[1][:5])


@pytest.mark.fork_start_method
@pytest.mark.skipif("fork" not in multiprocessing.get_all_start_methods(), reason="needs fork")
def test_pool_survives_fork():
    expected = runs([((0, 1), 1.0), ((1, 1), -0.5)], [0, 1], 4000, 0.5, 11)[1][:5]  # the parent's pool is live
    context = multiprocessing.get_context("fork")
    for _ in range(3):
        queue = context.Queue()
        child = context.Process(target=_child_runs, args=(queue,))
        child.start()
        child.join(timeout=WAIT)
        if child.is_alive():
            end_processes([child])
            pytest.fail("the forked child hung in simulate_qubo_runs")
        assert child.exitcode == 0
        assert queue.get(timeout=5) == expected
    assert runs([((0, 1), 1.0), ((1, 1), -0.5)], [0, 1], 4000, 0.5, 11)[1][:5] == expected
