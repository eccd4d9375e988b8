"""A deadline for long vesko_core calls: SIGALRM with a raising handler.

Every vesko_core call holds the interpreter lock from start to end, so a
watchdog thread (threading.Timer, a future's timeout) cannot stop one: its
signal is handled only after the call returns. A signal handler set on the main
thread runs during the call instead, and an exception it raises ends the call
with no result. POSIX only (SIGALRM), main thread only.

    python examples/deadline.py
"""

import contextlib
import signal

import vesko_core


class DeadlineExceeded(Exception):
    """The block did not finish within its deadline."""


@contextlib.contextmanager
def deadline(seconds):
    """Raises DeadlineExceeded in the block once `seconds` have passed, even in
    the middle of a vesko_core call. Call it from the main thread."""

    def expire(signum, frame):
        raise DeadlineExceeded(f"no result within {seconds} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def main():
    gates = [("h", [k % 20], []) for k in range(2000)]
    try:
        with deadline(0.5):
            vesko_core.run_statevector(gates, 20)
    except DeadlineExceeded as error:
        print(f"stopped: {error}")


if __name__ == "__main__":
    main()
