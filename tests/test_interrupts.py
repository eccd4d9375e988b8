"""Ctrl-C and signal handlers during long calls.

Each long call runs in a child process that gets SIGINT once the call is under
way: the call must end with KeyboardInterrupt long before it could have
finished, leaving the process healthy (the thread pool drained and usable,
instances readable and writable). Handlers that raise other exceptions end the
call with that exception; handlers that return let the call go on unchanged.
"""

import os
import runpy
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

import vesko_core
from helpers import UNDER_EMULATION
from surface.long_calls import LONG_CALLS
from waits import WAIT, killed_after

# The children get their signals from os.kill and SIGALRM timers, which Windows
# does not have.
pytestmark = pytest.mark.skipif(sys.platform == "win32", reason="POSIX signals and timers")

ROOT = Path(__file__).resolve().parent.parent
CHILD_PATH = os.pathsep.join([str(ROOT / "build"), str(ROOT / "python")] + sys.path)

CHILD = """
import signal, sys, time
import vesko_core as v
import vesko_core_arrays as a

# A child started from a background job inherits SIGINT ignored, and then Python
# installs no KeyboardInterrupt handler of its own: install it, as a terminal would.
signal.signal(signal.SIGINT, signal.default_int_handler)

pool_terms = [((k % 16, (k * 5 + 1) % 16), 0.25 * k) for k in range(64)]
def pool_call():  # each module's own pool
    arrays = a.simulate_qubo_runs(pool_terms, [0, 1] * 8, 50_000, 0.3, 7)
    return v.simulate_qubo_runs(pool_terms, [0, 1] * 8, 50_000, 0.3, 7), [array.tobytes() for array in arrays]
before = pool_call()
{setup}
{prelude}
print("ready", flush=True)
try:
    {call}
    print("completed", flush=True)
except {expected} as error:
    print("stopped", type(error).__name__, str(error), time.monotonic(), sep="\t", flush=True)
# Healthy afterwards: the pools drained and give the same results again.
assert pool_call() == before
if "graph" in globals():  # the instance was released and is unchanged
    assert len(graph.variables) == 20 and len(graph.interactions) == 20000
    graph.variables = graph.variables
print("healthy", flush=True)
"""


# Well inside every long call (each runs for seconds), after its arguments are converted.
STOP_AFTER = 0.25
# Seconds a child has to set its case up, and then to finish it: many times what
# either takes, under qemu-user too.
CHILD_WAIT = 180


def start_child(setup, call, prelude="", expected="KeyboardInterrupt"):
    source = CHILD.format(setup=setup, call=call, prelude=prelude, expected=expected)
    child = subprocess.Popen([sys.executable, "-c", source], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env={**os.environ, "PYTHONPATH": CHILD_PATH})
    with killed_after(CHILD_WAIT, child):
        ready = child.stdout.readline()
    assert ready == "ready\n", child.communicate(timeout=WAIT)
    return child, time.monotonic()


def finish(child):
    try:
        out, err = child.communicate(timeout=CHILD_WAIT)
    except subprocess.TimeoutExpired:
        child.kill()
        out, err = child.communicate(timeout=WAIT)
        pytest.fail(f"the child did not finish: {out}{err}")
    assert child.returncode == 0, out + err
    lines = out.splitlines()
    assert lines[-1] == "healthy", out + err
    assert lines[0].startswith("stopped\t"), out + err
    return lines[0].split("\t")


# Under emulation a serial kernel, a pool kernel and the array module's stand for the
# rest: where each call polls is the same source on every architecture.
EMULATED_REPRESENTATIVES = {"run_statevector", "simulate_qubo_runs", "vesko_core_arrays.qubo_energies"}


def representatives(names):
    return [name if name in EMULATED_REPRESENTATIVES else pytest.param(name, marks=pytest.mark.slow_under_emulation)
            for name in names]


@pytest.mark.parametrize("name", representatives(LONG_CALLS))
def test_sigint_stops_a_long_call(name):
    setup, call = LONG_CALLS[name]
    child, _ = start_child(setup, call)
    time.sleep(STOP_AFTER)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    _, kind, _, stopped_at = finish(child)
    assert kind == "KeyboardInterrupt"
    # Generous: the calls run for many seconds, and a stop takes milliseconds.
    assert float(stopped_at) - sent < 3.0


@pytest.mark.parametrize("name", representatives(["run_statevector", "simulate_qubo_runs", "build_ecc_lookup_table",
                                                  "IsingSimulator.solve_exact", "vesko_core_arrays.simulate_qubo_runs"]))
def test_an_exception_raised_by_a_handler_ends_the_call(name):
    setup, call = LONG_CALLS[name]
    prelude = (
        "def alarm(signum, frame):\n"
        "    raise ValueError('stopped by the alarm')\n"
        "signal.signal(signal.SIGALRM, alarm)\n"
        f"signal.setitimer(signal.ITIMER_REAL, {STOP_AFTER})"
    )
    child, ready = start_child(setup, call, prelude, expected="ValueError")
    _, kind, message, stopped_at = finish(child)
    assert (kind, message) == ("ValueError", "stopped by the alarm")
    assert float(stopped_at) - ready < STOP_AFTER + 3.0


@pytest.mark.parametrize(
    "call",
    [
        # Under qemu-user every call runs tens of times slower: these only need the
        # call to outlast a few timer ticks.
        lambda: vesko_core.run_statevector([("h", [k % 20], []) for k in range(6 if UNDER_EMULATION else 60)], 20),
        lambda: vesko_core.simulate_qubo_runs([((k % 20, (k * 3) % 20), 0.5) for k in range(2000)], [0] * 20,
                                              60_000, 0.2, 3),
    ],
    ids=["serial", "pool"],
)
def test_handlers_that_return_run_during_the_call_and_change_nothing(call):
    expected = call()
    times = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: times.append(time.monotonic()))
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.01, 0.01)
        start = time.monotonic()
        result = call()
        end = time.monotonic()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert result == expected
    during = [t for t in times if start <= t <= end]
    # Ran while the kernel worked, not once after it returned.
    assert len(during) >= 2 and during[0] < end - 0.01, (len(times), end - start)


FORK_IN_HANDLER = """
import os, signal, sys
import vesko_core as v

terms = [((k % 20, (k * 7 + 3) % 20), 1.0 + k % 13) for k in range(20000)]
def pool_call():
    return v.simulate_qubo_runs(terms, [0, 1] * 10, 100_000, 0.1, 1)
expected = pool_call()

def fork_in_handler(signum, frame):
    pid = os.fork()
    children.append(pid)  # 0 in the child, which returns into the interrupted call

signal.signal(signal.SIGALRM, fork_in_handler)
# The fork must land in the parallel step, after the serial draws; how long those
# take depends on the machine and its load, so later moments are tried in turn.
for delay in (0.3, 0.15, 0.5, 0.8, 1.2, 0.05, 2.0):
    children = []
    signal.setitimer(signal.ITIMER_REAL, delay)
    try:
        result = pool_call()
        outcome = "completed"
    except BaseException as error:
        outcome = type(error).__name__ + ": " + str(error)
    signal.setitimer(signal.ITIMER_REAL, 0)
    if children == [0]:
        if outcome == "completed":
            # Forked before the step: the child's own fresh pool did it all.
            assert result == expected
            os._exit(3)
        # The child's workers stayed in the parent: its step fails, and a fresh
        # pool serves the next call.
        assert pool_call() == expected
        os._exit(0)
    assert outcome == "completed" and result == expected, outcome
    if not children:
        continue  # the call ended before the alarm
    _, status = os.waitpid(children[0], 0)
    if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 3:
        continue
    assert status == 0, status
    print("ok")
    break
else:
    print("missed")
"""


# Under the sanitizer the serial draws take several times longer than the moments tried.
# qemu-user cannot fork inside a signal handler while other threads run.
@pytest.mark.not_under_sanitizer
@pytest.mark.not_under_emulation
def test_a_handler_that_forks_during_a_parallel_step():
    # The parent's step goes on with its workers; the forked child, which has
    # none, gets an error instead of waiting for them forever.
    done = subprocess.run([sys.executable, "-c", FORK_IN_HANDLER], capture_output=True, text=True, timeout=300,
                          env={**os.environ, "PYTHONPATH": CHILD_PATH})
    assert done.returncode == 0, done.stdout + done.stderr
    if done.stdout == "missed\n":
        pytest.skip("no alarm landed in a parallel step on this machine")
    assert done.stdout == "ok\n", done.stdout + done.stderr


OTHER_THREAD_IN_HANDLER = """
import signal, threading, time
import vesko_core as v

terms = [((k % 20, (k * 7 + 3) % 20), 1.0 + k % 13) for k in range(20000)]
small = [((k % 16, (k * 5 + 1) % 16), 0.25 * k) for k in range(64)]
def long_call():
    return v.simulate_qubo_runs(terms, [0, 1] * 10, {runs}, 0.1, 1)
def small_call():
    return v.simulate_qubo_runs(small, [0, 1] * 8, 50_000, 0.3, 7)
expected, expected_small = long_call(), small_call()
results, seen_in_handler = [], []
in_call = False
go = threading.Event()
def other_thread():
    go.wait(120)
    results.append(small_call())
thread = threading.Thread(target=other_thread)
thread.start()
def alarm(signum, frame):
    seen_in_handler.append(in_call)
    go.set()
    for _ in range(200):  # sleeping lets the other thread run
        if results:
            break
        time.sleep(0.05)
    seen_in_handler.append(len(results))
signal.signal(signal.SIGALRM, alarm)
# Early in a call of about 0.3 s here, and of a second or two under emulation.
signal.setitimer(signal.ITIMER_REAL, 0.1)
in_call = True
result = long_call()
in_call = False
signal.setitimer(signal.ITIMER_REAL, 0)
# An alarm that missed the call may be taken by the other thread, whose wait it
# cannot end: the interpreter runs the handler only at its next check on the main
# thread. The thread is let go here, so the run ends either way.
go.set()
thread.join()
if seen_in_handler[:1] != [True]:
    print("missed")
else:
    assert seen_in_handler == [True, 1], seen_in_handler
    assert result == expected and results == [expected_small]
    print("ok")
"""


def test_another_thread_calls_into_the_pool_while_a_handler_sleeps():
    # The handler runs in the middle of a parallel step and lets another thread
    # run, whose own parallel call must not wait for the busy pool (it would
    # hold the interpreter lock the sleeping caller needs): it runs serially.
    # The bound only guards against a hang: under qemu-user on a loaded machine
    # the child's calls take minutes.
    source = OTHER_THREAD_IN_HANDLER.format(runs=10_000 if UNDER_EMULATION else 100_000)
    done = subprocess.run([sys.executable, "-c", source], capture_output=True, text=True,
                          timeout=600, env={**os.environ, "PYTHONPATH": CHILD_PATH})
    assert done.returncode == 0, done.stdout + done.stderr
    if done.stdout == "missed\n":
        pytest.skip("the alarm did not land during the call on this machine")
    assert done.stdout == "ok\n", done.stdout + done.stderr


def test_the_documented_deadline_stops_a_long_call():
    recipe = runpy.run_path(str(ROOT / "examples" / "deadline.py"), run_name="deadline_example")
    gates = [("h", [k % 20], []) for k in range(2000)]  # seconds of work
    amplitudes = None
    with pytest.raises(recipe["DeadlineExceeded"], match=r"^no result within 0\.2 s$"):
        with recipe["deadline"](0.2):
            amplitudes = vesko_core.run_statevector(gates, 20)
    # Raised inside the call, not on the first line after it returned.
    assert amplitudes is None
    assert signal.getsignal(signal.SIGALRM) is signal.SIG_DFL
