"""The runner: one case with its checks, the child process that runs a range of
seeds, and the campaign that runs batches in children and records crashes and
hangs with their seeds."""

import faulthandler
import gc
import os
import queue
import signal
import subprocess
import sys
import threading
import time

from surface.samples import snapshot

from .generator import make_case
from .hostile import HostileError, SignalError
from .oracle import array_violations, check_instances, describe, violation_of

PACKAGE = os.path.dirname(os.path.abspath(__file__))
BATCH = 200  # cases per child process
SLOW_CASE_SECONDS = 2.0
HANG_SECONDS = 60.0  # no progress from a child for this long is a hang


def raise_from_signal(signum, frame):
    raise SignalError("raised by a signal handler")


def ignore_signal(signum, frame):
    pass


def interrupted(thunk, delay):
    """`thunk` with a timer whose signal handler raises part way through: the
    call must unwind, leave its instances as they were and the pool ready."""

    def call():
        signal.signal(signal.SIGALRM, raise_from_signal)
        try:
            signal.setitimer(signal.ITIMER_REAL, delay)
            return thunk()
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            # A signal already on its way is dropped from here on.
            signal.signal(signal.SIGALRM, ignore_signal)

    return call


def run_case(seed, verbose=False):
    """Runs case `seed`; returns (outcome, violations)."""
    case = make_case(seed)
    description, world, thunk, setter_target = case.description, case.world, case.thunk, case.setter_target
    interrupt = world.rng.random() < 0.05
    if interrupt:
        delay = world.rng.choice((1e-4, 1e-3, 5e-3, 2e-2))
        thunk = interrupted(thunk, delay)
        description += f" interrupted after {delay} s"
    if verbose:
        print(f"case {seed}: {description}", flush=True)
    before = world.snapshots()
    ok, result = world.checked("the call", thunk)
    if case.array_function and not interrupt:
        # The same call of vesko_core, in a world of its own built from the same
        # seed (where an interrupt lands depends on timing: those cases are not compared).
        twin = make_case(seed, as_counterpart=True)
        twin.world.rng.random()  # the draw that decided on the interrupt above
        core = twin.world.checked("the vesko_core counterpart", twin.thunk)
        world.violations += array_violations(case.array_function, (ok, result), core)
        world.violations += [f"vesko_core counterpart: {violation}" for violation in twin.world.violations]
        if verbose:
            print(f"  counterpart: {twin.description}\n  its outcome: {describe(*core)}", flush=True)
    if setter_target is not None and (ok or isinstance(result, SignalError)):
        world.dirty.add(id(setter_target))
    if ok:
        outcome = "returned"
        world.checked("reading the result", lambda: snapshot(result))
    else:
        outcome = type(result).__qualname__
        if violation_of(result) is None and type(result) not in (HostileError,):
            outcome += f" {str(result)[:60]!r}" if verbose else ""
    world.plain = True  # callbacks stored in arguments stay quiet from here on
    check_instances(world, before)
    if verbose:
        print(f"  outcome: {outcome}{': ' + repr(result) if not ok else ''}", flush=True)
        for v in world.violations:
            print(f"  VIOLATION: {v}", flush=True)
    return outcome, world.violations


# ---------------------------------------------------------------------------
# Child: runs a range of seeds and reports each on stdout


def child_main(first, count):
    faulthandler.enable()  # a crash leaves the Python stack of the call on stderr
    out = sys.stdout
    for seed in range(first, first + count):
        print(f"begin {seed}", file=out, flush=True)
        start = time.perf_counter()
        outcome, violations = run_case(seed)
        elapsed = time.perf_counter() - start
        gc.collect()
        if violations:
            print(f"fail {seed} {violations!r}", file=out, flush=True)
        print(f"end {seed} {elapsed:.3f} {outcome.split()[0]}", file=out, flush=True)
    print("done", file=out, flush=True)


# ---------------------------------------------------------------------------
# Parent: runs batches in child processes and records crashes with their seeds


class Child:
    def __init__(self, first, count):
        self.first, self.count = first, count
        self.proc = subprocess.Popen(
            [sys.executable, PACKAGE, "--child", str(first), str(count)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
            start_new_session=True)  # Ctrl-C at the terminal reaches the campaign, not its children
        self.lines = queue.Queue()
        self.stderr_tail = []
        threading.Thread(target=self._read_out, daemon=True).start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()
        self.last_progress = time.monotonic()
        self.current = None  # seed begun and not ended
        self.finished = False

    def _read_out(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        for line in self.proc.stderr:
            # Deliberate internal faults report themselves there; keep the rest.
            if not line.startswith("vesko_core: internal fault"):
                self.stderr_tail = (self.stderr_tail + [line])[-20:]


class Campaign:
    def __init__(self, seed, cases, seconds, jobs):
        self.seed, self.cases, self.seconds, self.jobs = seed, cases, seconds, jobs
        self.next_seed = seed
        self.end_seed = seed + cases if cases is not None else None
        self.deadline = time.monotonic() + seconds if seconds is not None else None
        self.done = 0
        self.failures = []  # (seed, text)
        self.outcomes = {}
        self.slow = []
        self.retry = []  # (first seed, count) of cases to run again in a new child
        self.started = time.monotonic()

    def more_work(self):
        if self.retry:
            return True
        if self.end_seed is not None and self.next_seed >= self.end_seed:
            return False
        return self.deadline is None or time.monotonic() < self.deadline

    def next_batch(self):
        if self.retry:
            return self.retry.pop(0)
        count = BATCH if self.end_seed is None else min(BATCH, self.end_seed - self.next_seed)
        first = self.next_seed
        self.next_seed += count
        return first, count

    def handle_line(self, child, line):
        child.last_progress = time.monotonic()
        word, _, rest = line.partition(" ")
        if word == "begin":
            child.current = int(rest)
        elif word == "end":
            seed, elapsed, outcome = rest.split(" ", 2)
            child.current = None
            self.done += 1
            self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1
            if float(elapsed) > SLOW_CASE_SECONDS:
                self.slow.append((int(seed), float(elapsed)))
        elif word == "fail":
            seed, text = rest.split(" ", 1)
            self.failures.append((int(seed), text))
            print(f"FAIL seed {seed}: {text}", flush=True)
        elif word == "done":
            child.finished = True

    def child_died(self, child, reason):
        child.err_reader.join(timeout=5)  # the whole report of the crash
        seed = child.current
        tail = "".join(child.stderr_tail[-8:]).strip()
        if seed is None:
            self.failures.append((child.first, f"child {reason} outside a case: {tail}"))
            return
        if child.count == 1:  # already alone: the case itself crashes
            self.failures.append((seed, f"{reason}; stderr:\n{tail}"))
            print(f"CRASH seed {seed}: {reason}", flush=True)
            self.done += 1
        else:
            # Re-run the crashing case alone, then the rest of the batch.
            self.retry.append((seed, 1))
            self.retry_rest_of_batch(child, seed)
            print(f"batch from {child.first} {reason} at seed {seed}; re-running it alone", flush=True)

    def retry_rest_of_batch(self, child, seed):
        """Queues the cases of the child's batch after `seed` for a new child."""
        rest = child.first + child.count - seed - 1
        if rest > 0:
            self.retry.append((seed + 1, rest))

    def run(self):
        children = []
        try:
            self.schedule(children)
        except KeyboardInterrupt:  # Ctrl-C ends a long campaign with its report
            for child in children:
                child.proc.kill()
            print("interrupted", flush=True)
        return self.report()

    def schedule(self, children):
        while children or self.more_work():
            while len(children) < self.jobs and self.more_work():
                first, count = self.next_batch()
                children.append(Child(first, count))
            time.sleep(0.02)
            for child in list(children):
                while True:
                    try:
                        line = child.lines.get_nowait()
                    except queue.Empty:
                        break
                    if line is None:
                        child.proc.wait()
                        if not child.finished:
                            code = child.proc.returncode
                            self.child_died(child, f"died with exit status {code}"
                                            if code >= 0 else f"killed by signal {-code}")
                        children.remove(child)
                        break
                    self.handle_line(child, line)
            for child in list(children):
                if child in children and time.monotonic() - child.last_progress > HANG_SECONDS:
                    child.proc.kill()
                    child.last_progress = float("inf")
                    seed = child.current
                    self.failures.append((seed, f"hang: no progress for {HANG_SECONDS:.0f} s"))
                    print(f"HANG seed {seed}", flush=True)
                    if child.current is not None and child.count > 1:
                        self.retry_rest_of_batch(child, child.current)
                    child.finished = True  # reported; do not count it as a crash too

    def report(self):
        elapsed = time.monotonic() - self.started
        last = self.next_seed - 1
        print(f"campaign seed {self.seed}: {self.done} cases (seeds {self.seed}..{last}) in {elapsed:.1f} s")
        print("outcomes: " + ", ".join(f"{k} {v}" for k, v in sorted(self.outcomes.items(), key=lambda kv: -kv[1])))
        for seed, elapsed in self.slow[:10]:
            print(f"slow case: seed {seed} took {elapsed:.2f} s")
        if self.failures:
            print(f"{len(self.failures)} failing case(s); replay one with: python tools/fuzz --replay SEED")
            for seed, text in self.failures[:50]:
                print(f"  seed {seed}: {text[:2000]}")
            return 1
        print("no failures")
        return 0

