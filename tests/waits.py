"""Bounded waits for the tests' worker processes and children: a worker that never
answers (one forked while another thread of the parent held a lock it then needs,
as a sanitizer's allocator can be left) fails its test instead of hanging the run.

Leaving a pool's block by an exception, a task's timeout among them, shuts the pool
down without waiting for its workers and then ends them; a clean exit waits at most
WAIT seconds for the pool to close before it ends the workers and fails the test."""

import concurrent.futures
import contextlib
import multiprocessing
import multiprocessing.connection
import threading

import pytest

WAIT = 60  # seconds for one task, one reply or one pool's exit; only a hang comes near it
GRACE = 5  # seconds a worker has to exit after SIGTERM, and again after SIGKILL


def end_processes(processes):
    """Ends the multiprocessing processes still running: SIGTERM, then SIGKILL for
    any still running GRACE seconds later. Waits on the processes' sentinels, never
    reaping them, so a pool's own thread may still join them."""
    for signal_them in ("terminate", "kill"):
        running = [p for p in processes if not multiprocessing.connection.wait([p.sentinel], 0)]
        if not running:
            return
        for process in running:
            getattr(process, signal_them)()
        multiprocessing.connection.wait([p.sentinel for p in running], GRACE)


def close_within(seconds, close, workers, what):
    """Runs close() on a helper thread and waits up to `seconds` for it; if it has
    not returned, ends the worker processes and fails the test."""
    closing = threading.Thread(target=close, daemon=True)
    closing.start()
    closing.join(seconds)
    if closing.is_alive():
        end_processes(workers)
        closing.join(GRACE)
        pytest.fail(f"{what} did not close within {seconds} s; its workers were ended")


@contextlib.contextmanager
def process_pool(workers, method):
    """A concurrent.futures.ProcessPoolExecutor of the start method `method` whose
    exit is bounded."""
    pool = concurrent.futures.ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context(method))
    try:
        yield pool
    except BaseException:
        processes = list((pool._processes or {}).values())
        pool.shutdown(wait=False, cancel_futures=True)
        end_processes(processes)
        raise
    processes = list((pool._processes or {}).values())
    close_within(WAIT, pool.shutdown, processes, f"a {method} process pool")


@contextlib.contextmanager
def multiprocessing_pool(workers, method):
    """A multiprocessing.Pool of the start method `method` whose exit is bounded. As
    for `with Pool(...)`, the exit is terminate(), which waits for no task but
    ends the workers itself; a worker it cannot end fails the test."""
    pool = multiprocessing.get_context(method).Pool(workers)
    try:
        yield pool
    finally:
        close_within(WAIT, pool.terminate, list(pool._pool), f"a {method} multiprocessing pool")


@contextlib.contextmanager
def killed_after(seconds, child):
    """Kills the subprocess `child` if the block is still running `seconds` later, so
    that a blocking read of its output returns (with what it got) instead of waiting
    for ever."""
    timer = threading.Timer(seconds, child.kill)
    timer.start()
    try:
        yield
    finally:
        timer.cancel()
