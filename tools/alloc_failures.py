#!/usr/bin/env python3
"""Allocation-failure sweep of vesko_core and vesko_core_arrays: every entry is
called with small valid arguments while the N-th allocation fails, for N = 0,
1, 2, ... up to the number of allocations the call makes, on two heaps:

  python  the interpreter's allocators, through _testcapi.set_nomemory;
  cxx     the C++ heap (operator new, and the modules' own malloc, calloc and
          realloc calls) of the build made with -DVESKO_ALLOC_FAILURE_INJECTION=ON,
          whose modules share one failing allocator (a library of that build
          alone), armed through functions it exports (ctypes).

--mode once fails the N-th allocation alone; --mode onward fails every one
from the N-th on. The allocator is armed around the call alone. Each call must
end with its normal result or with MemoryError (a call whose normal outcome is
an exception, such as a late conversion error, may raise that one instead),
leave every instance it was given as it was, and the next normal call must give
the normal result. Leaks: the C++ build counts its live blocks around every
call; on the interpreter's heap, with one failing allocation at a time, the
arguments' reference counts are compared around every call and, when a second
walk over N grows the interpreter's allocated blocks, every point is called
again in rounds to find the one that keeps a block per call. (With every
allocation failing from the N-th on, CPython 3.11's own frames and exception
machinery leak, and so do its pickle.dumps and copy.copy of any class with a
copyreg reducer: those calls are checked for their outcome, and the native
state getter and restorer they reach for leaks as well.)

The entries are read from the built modules (the functions and classes in
__all__ of each module and its submodules, each class's constructor, methods,
attribute getters and setters, __repr__, pickling, unpickling and copying),
their valid and failing arguments from the table of samples in
tools/surface/samples.py; an entry the table lacks, or a row of the table without its
entry, fails the run (and the test suite: tests/test_tool_tables.py). Besides
them: conversion paths the table does not take, each module's first fetch of
the SizeViolation and internal-error classes (each point in a forked process),
and on the C++ heap the first call on a fresh thread and each module's thread
pool made by the call. Entries are swept in batches
in child processes, so a crash or a hang is reported with its entry and N.

    python tools/alloc_failures.py --heap python                 # any build on PYTHONPATH
    python tools/alloc_failures.py --heap cxx --mode onward      # the injection build
    python tools/alloc_failures.py --heap python --only qubo --verbose
"""

import argparse
import concurrent.futures
import copy
import copyreg
import ctypes
import gc
import os
import pickle
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# What the tools share with the tests (tools/surface, beside this file).
import surface  # noqa: E402
from surface import samples  # noqa: E402
MAX_POINTS = 4000  # injection points per entry at most (none comes near)
REPEATS = 50  # calls per injection point when a leak is looked for


def import_module():
    """vesko_core, with the host package's SizeViolation or the tests' stand-in
    (the surface package imports vesko_core_arrays beside it)."""
    surface.use_host_standin()
    import vesko_core
    return vesko_core


# ---------------------------------------------------------------------------
# Entries, derived from the built module, with their arguments from the table
# of samples in tools/surface/samples.py: small ones, since every allocation a call
# makes is a point of its walk.

ITEMS = 4  # items in the sequences of the calls
WIDTH = 3  # variables, qubits, nodes and samples of the calls


class Entry:
    """One call: fn(*args), with the instances whose fields must survive a failure."""

    def __init__(self, name, family, fn, args, targets=(), reset=None, check_leaks=True):
        self.name, self.family, self.fn, self.args = name, family, fn, args
        self.check_leaks = check_leaks
        self.targets = targets  # instances the call may change only by succeeding
        self.reset = reset  # undoes a successful call's change


def coverage_gaps():
    """What the sweep lacks for the built module: rows of the table of samples,
    and the pickling support of a class (its pickling is swept too)."""
    gaps = samples.table_gaps()
    gaps += [f"pickling of {name} (the support module is not connected)" for name, cls in surface.classes().items()
             if cls not in copyreg.dispatch_table]
    return gaps


FAMILIES = {"function": "functions", "constructor": "constructors", "method": "methods", "attribute": "setters"}


def derive_entries(vc):
    """Every entry of the built module, each with its valid and failing
    arguments from the table; exits naming what the table lacks."""
    gaps = coverage_gaps()
    if gaps:
        sys.exit("the table of arguments does not match the module: " + "; ".join(gaps))
    import _vesko_core as support
    classes = set(surface.classes().values())
    entries = []

    def sample(name):
        return samples.sample_instances()[name]

    for key, (valid, failing) in samples.sample_calls(ITEMS, WIDTH).items():
        kind, target = surface.resolve_entry(key)
        family = FAMILIES[kind]
        if kind == "attribute":
            key += " (set)"
        calls = [(key, family, valid)] + [(f"{key} failing at {how}", f"failing {family}", args)
                                          for how, args in failing.items()]
        for name, family, args in calls:
            if args is None:
                continue
            if kind == "attribute":
                class_name, attr = target
                instance = sample(class_name)
                original = getattr(instance, attr)
                entries.append(Entry(name, family, setattr, (instance, attr, *args), (instance,),
                                     lambda instance=instance, attr=attr, original=original:
                                     setattr(instance, attr, original)))
            else:
                entries.append(Entry(name, family, target, tuple(args), tuple(a for a in args if type(a) in classes)))

    for key, cls in surface.classes().items():
        for attr in surface.attributes(cls):
            entries.append(Entry(f"{key}.{attr} (get)", "getters", getattr, (sample(key), attr)))
        instance = sample(key)
        if "__repr__" in vars(cls):
            entries.append(Entry(f"repr({key})", "repr", repr, (instance,)))
        # CPython 3.11 itself leaks a block or a reference when an allocation
        # fails in pickle.dumps or copy.copy of any class with a copyreg
        # reducer (a plain Python class shows the same), so these calls are
        # checked for their outcome, and the native halves they reach (the
        # state getter and the restorer) for leaks as well.
        for family, name, fn, args in (("pickling", "pickle.dumps", pickle.dumps, (instance,)),
                                       ("unpickling", "pickle.loads", pickle.loads, (pickle.dumps(instance),)),
                                       ("copying", "copy.copy", copy.copy, (instance,)),
                                       ("copying", "copy.deepcopy", copy.deepcopy, (instance,))):
            entries.append(Entry(f"{name}({key})", family, fn, args, check_leaks=False))
        class_name, state = support._state(instance)
        entries.append(Entry(f"state of {key}", "pickling (native)", support._state, (instance,)))
        entries.append(Entry(f"restore {key}", "unpickling (native)", support._native_restore, (class_name, state)))
    return entries


class NotAnIndex:
    def __index__(self):
        raise TypeError("not", "an index")  # its text is made, and allocated, when it is read


class Unsized:
    """A sequence that reports no length, so that its native copy grows item by item."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return 0

    def __getitem__(self, index):
        return self.items[index]


def conversion_entries(vc):
    """Conversion paths the table's arguments do not take: a conversion error
    whose text allocates, and a sequence whose native copy grows."""
    qubo = [((k % 3, (k + 1) % 3), 0.5 * k) for k in range(40)]
    return [Entry("qubo_energy_spectrum with an n_vars whose __index__ raises", "conversion",
                  vc.qubo_energy_spectrum, (qubo, NotAnIndex())),
            Entry("qubo_energy_spectrum with terms that report no length", "conversion",
                  vc.qubo_energy_spectrum, (Unsized(qubo), 3))]


def first_fetch_entries(vc):
    """Calls that fetch a class on first need (the host package's SizeViolation,
    the support module's internal-error class), in each module, which keeps
    its own: each point runs in a process forked before anything was fetched."""
    qubo = [((0, 1), 1.0), ((1, 1), -0.5)]
    entries = []
    for name, fn in (("qubo_energy_spectrum", vc.qubo_energy_spectrum),
                     ("vesko_core_arrays.qubo_energies", surface.vesko_core_arrays.qubo_energies)):
        entries += [Entry(f"{name} over its size limit, first SizeViolation", "first fetch", fn, (qubo, 21)),
                    Entry(f"{name} with an index out of range, first internal fault", "first fetch",
                          fn, (qubo + [((0, 9), 1.0)], 2))]
    return entries


def extra_entries(entries):
    """The C++ heap's paths that a warm process does not take: the first call on
    a fresh thread, and a thread pool made by the call itself."""
    by_name = {e.name: e for e in entries}
    extra = []
    for name in ("qubo_energy_spectrum", "simulate_qubo_runs", "LogicalGraph", "repr(SubcircuitSampleCounts)",
                 "vesko_core_arrays.qubo_energies", "vesko_core_arrays.simulate_qubo_runs"):
        e = by_name[name]
        extra.append(Entry(f"{name} on a fresh thread", "fresh thread", e.fn, e.args))
    # Each module has a pool of its own.
    for name in ("simulate_qubo_runs", "cutting.reconstruct_expectation", "vesko_core_arrays.simulate_qubo_runs"):
        e = by_name[name]
        extra.append(Entry(f"{name} with a fresh pool", "fresh pool", e.fn, e.args))
    return extra


# ---------------------------------------------------------------------------
# Comparing outcomes

def canonical(value, classes):
    """A comparable form of a result: floats by their bits, instances by their
    fields, numpy arrays by their dtype, shape and bytes."""
    kind = type(value)
    if kind is float:
        return ("float", value.hex())
    if kind.__module__ == "numpy" and kind.__name__ == "ndarray":
        return ("ndarray", value.dtype.str, value.shape, value.tobytes())
    if kind in (int, str, bytes, bool, type(None)):
        return value
    if kind in (list, tuple):
        return (kind.__name__, tuple(canonical(item, classes) for item in value))
    if kind is dict:
        return ("dict", tuple(sorted(((canonical(k, classes), canonical(v, classes)) for k, v in value.items()),
                                     key=repr)))
    if kind in classes:
        fields = [name for name, d in vars(kind).items() if type(d).__name__ == "getset_descriptor"]
        return (kind.__name__, tuple((name, canonical(getattr(value, name), classes)) for name in fields))
    if isinstance(value, BaseException):
        return (type(value).__name__, str(value))
    raise TypeError(f"no canonical form for {kind.__name__}")


def failed_for_memory(got):
    """Whether an outcome is the failure the sweep provoked: MemoryError, or the
    SystemError of CPython 3.11 when it cannot allocate the frame of a Python
    function that the call runs (a user's __index__, __getitem__, the support
    module), as operator.index and list() show without this module."""
    if got[:2] == ("raises", "builtins.MemoryError"):
        return True
    return (got[:2] == ("raises", "builtins.SystemError") and got[2].startswith("<function ")
            and got[2].endswith(" returned NULL without setting an exception"))


def exception_name(error):
    return f"{type(error).__module__}.{type(error).__qualname__}"


def outcome(entry, classes):
    """('value', canonical result) or ('raises', exception type name, message) of a normal call."""
    try:
        result = entry.fn(*entry.args)
    except BaseException as error:  # noqa: BLE001 - outcomes are the point here
        return ("raises", exception_name(error), str(error))
    return ("value", canonical(result, classes))


# ---------------------------------------------------------------------------
# The heaps

class PythonHeap:
    """Every interpreter allocation from the N-th on fails."""

    name = "python"

    def __init__(self, vc, onward):
        self.onward = onward
        # The interpreter does not say how many allocations a call made: the walk
        # ends after this many normal outcomes in a row (with one failing
        # allocation, a failure the call tolerates also looks normal).
        self.normal_run_ends_walk = 2 if onward else 8
        import _testcapi
        self.set_nomemory, self.remove = _testcapi.set_nomemory, _testcapi.remove_mem_hooks

    def attempt(self, fn, args, n):
        set_nomemory, remove, stop = self.set_nomemory, self.remove, 0 if self.onward else n + 1
        set_nomemory(n, stop)
        try:
            result = fn(*args)
        except BaseException as error:  # noqa: BLE001
            remove()
            return False, error, None
        remove()
        return True, result, None  # whether the N-th allocation was reached is not known

    def live_blocks(self):
        return 0


class CxxHeap:
    """The N-th C++ allocation request fails (the injection build)."""

    name = "cxx"

    normal_run_ends_walk = None  # the allocator counts the requests: the walk ends when N is past them

    def __init__(self, vc, onward):
        self.onward = onward
        # Found through each module's own handle: the allocator is a library both need.
        arms = set()
        for module in surface.EXTENSION_MODULES:
            try:
                lib = ctypes.CDLL(module.__file__)
                arms.add(ctypes.cast(lib.vesko_alloc_failure_arm, ctypes.c_void_p).value)
            except AttributeError:
                sys.exit(f"{module.__file__} is not the allocation-failure build "
                         "(cmake -DVESKO_ALLOC_FAILURE_INJECTION=ON)")
        if len(arms) != 1:
            sys.exit("the modules do not share one failing allocator")
        self.arm = lib.vesko_alloc_failure_arm
        self.arm.argtypes = [ctypes.c_int64, ctypes.c_int]
        self.disarm = lib.vesko_alloc_failure_disarm
        self.disarm.restype = ctypes.c_int64
        self.live = lib.vesko_alloc_failure_live_blocks
        self.live.restype = ctypes.c_int64

    def attempt(self, fn, args, n):
        arm, disarm = self.arm, self.disarm
        arm(n, self.onward)
        try:
            result = fn(*args)
        except BaseException as error:  # noqa: BLE001
            return False, error, disarm() > n
        return True, result, disarm() > n

    def live_blocks(self):
        return self.live()


def forget_tracebacks(error):
    """Drops the frames an exception and its chain hold (they hold the arguments)."""
    seen = set()
    while error is not None and id(error) not in seen:
        seen.add(id(error))
        error.__traceback__ = None
        if error.__cause__ is not None:
            forget_tracebacks(error.__cause__)
        error = error.__context__


def reset_pool():
    """The pool is stopped before fork() and made again on its next use."""
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)


def attempt_in(entry, heap, n):
    if entry.family == "fresh thread":
        box = []
        thread = threading.Thread(target=lambda: box.append(heap.attempt(entry.fn, entry.args, n)))
        thread.start()
        thread.join()
        return box[0]
    return heap.attempt(entry.fn, entry.args, n)


def in_fork(work):
    """work() run in a forked child; its pickled result, or None when the child died."""
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(read)
            os.write(write, pickle.dumps(work()))
        finally:
            os._exit(0)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        data = pipe.read()
    _, status = os.waitpid(pid, 0)
    return pickle.loads(data) if data and status == 0 else None


# ---------------------------------------------------------------------------
# The sweep of one entry (in a child process)

def sweep_in_forks(entry, heap, classes, report, max_points):
    """As sweep(), each point in a process forked from this one, which keeps the
    state of a process that has fetched nothing yet."""
    faults = []
    expected = in_fork(lambda: outcome(entry, classes))

    def point(n):
        ok, value, reached = heap.attempt(entry.fn, entry.args, n)
        got = ("value", canonical(value, classes)) if ok else ("raises", exception_name(value), str(value))
        return got, outcome(entry, classes), reached

    n, successes = 0, 0
    while n < max_points:
        report(f"AT\t{entry.name}\t{n}")
        result = in_fork(lambda: point(n))
        if result is None:
            faults.append(n)
            report(f"FAULT\t{heap.name}\t{entry.name}\tN={n}\tthe forked process died")
            n += 1
            continue
        got, after, reached = result
        if got != expected and not failed_for_memory(got):
            faults.append(n)
            report(f"FAULT\t{heap.name}\t{entry.name}\tN={n}\toutcome {got!r} instead of {expected!r} or MemoryError")
        if after != expected:
            faults.append(n)
            report(f"FAULT\t{heap.name}\t{entry.name}\tN={n}\tthe next normal call gave {after!r}")
        n += 1
        if reached is False or (reached is None and got == expected):
            successes += 1
            if reached is False or successes == heap.normal_run_ends_walk:
                break
        else:
            successes = 0
    return n, len(faults)


def sweep(entry, heap, classes, report, max_points):
    """Walks N over the entry; returns (points tried, faults)."""
    faults = []

    def fault(n, text):
        faults.append(n)
        report(f"FAULT\t{heap.name}\t{entry.name}\tN={n}\t{text}")

    expected = outcome(entry, classes)
    outcome(entry, classes)  # warm: caches, the SizeViolation class, the pool
    if entry.reset:
        entry.reset()
    states = [canonical(t, classes) for t in entry.targets]
    # Only objects nothing else shares: small ints and interned text are held everywhere.
    counted = [a for a in entry.args if type(a) in (list, dict) or type(a) in classes]
    refcounts = [sys.getrefcount(a) for a in counted]

    # With every allocation failing from the N-th on, the interpreter's own
    # frames and exception machinery leak, so references and interpreter
    # blocks are counted with one failing allocation at a time.
    check_references = entry.check_leaks and (heap.name == "cxx" or not heap.onward)

    def one_point(n):
        report(f"AT\t{entry.name}\t{n}")
        if entry.family == "fresh pool":
            reset_pool()
        live = heap.live_blocks()
        ok, value, reached = attempt_in(entry, heap, n)
        if ok:
            got = ("value", canonical(value, classes))
        else:
            got = ("raises", exception_name(value), str(value))
            forget_tracebacks(value)
        del value
        if entry.family == "fresh pool":
            reset_pool()
        if ok and entry.reset:
            # Counted once the instance holds its own value again: a successful
            # write may change the blocks it holds (texts past the short-string
            # buffer in place of short ones, say).
            entry.reset()
        leaked = heap.live_blocks() - live
        if got != expected and not failed_for_memory(got):
            fault(n, f"outcome {got!r} instead of {expected!r} or MemoryError")
        if leaked and entry.check_leaks:
            fault(n, f"{leaked} C++ blocks leaked")
        if [canonical(t, classes) for t in entry.targets] != states:
            fault(n, "an instance changed although the call failed")
            if entry.reset:
                entry.reset()
        now = [sys.getrefcount(a) for a in counted]
        if now != refcounts and check_references:
            fault(n, f"reference counts of the arguments changed from {refcounts} to {now}")
            refcounts[:] = now
        if not ok:
            after = outcome(entry, classes)
            if entry.reset:
                entry.reset()
            if after != expected:
                fault(n, f"the next normal call gave {after!r} instead of {expected!r}")
        return got == expected, reached

    def walk():
        n, successes = 0, 0
        while n < max_points:
            normal, reached = one_point(n)
            n += 1
            if reached is False or (reached is None and normal):
                successes += 1
                if reached is False or successes == heap.normal_run_ends_walk:  # the call needs fewer allocations
                    return n
            else:
                successes = 0
        report(f"NOTE\t{entry.name}: stopped at {max_points} injection points")
        return n

    points = walk()
    if heap.name == "python" and check_references and not faults:
        # A leaked object shows as interpreter blocks that a second walk keeps adding.
        gc.collect()
        blocks = sys.getallocatedblocks()
        walk()
        gc.collect()
        grown = sys.getallocatedblocks() - blocks
        if grown > 0:
            # The interpreter's free lists fill up once; a leak keeps growing:
            # each point is called repeatedly and must not grow with the calls.
            def bare(n):
                ok, value, _ = attempt_in(entry, heap, n)
                if not ok:
                    forget_tracebacks(value)
                del value
                if ok and entry.reset:
                    entry.reset()

            def kept_by_repeats(n):
                gc.collect()
                blocks = sys.getallocatedblocks()
                for _ in range(REPEATS):
                    bare(n)
                gc.collect()
                return sys.getallocatedblocks() - blocks

            for n in range(points):
                for _ in range(REPEATS):  # fills the free lists (of MemoryError, 16 at most)
                    bare(n)
                # A cache that grows once (a dict resized) is not a leak: it must grow twice.
                kept = [kept_by_repeats(n) for _ in range(2)]
                if min(kept) >= REPEATS:
                    fault(n, f"{kept[1]} interpreter blocks kept by {REPEATS} calls, twice in a row")
    return points, len(faults)


def child(options):
    vc = import_module()
    classes = set(surface.classes().values())
    heap = (PythonHeap if options.heap == "python" else CxxHeap)(vc, options.mode == "onward")
    entries = first_fetch_entries(vc) + derive_entries(vc) + conversion_entries(vc)
    if heap.name == "cxx":
        entries += extra_entries(entries)
    by_name = {e.name: e for e in entries}
    out = open(options.progress, "a", buffering=1)

    def report(line):
        out.write(line + "\n")

    for name in options.names:
        entry = by_name[name]
        walk = sweep_in_forks if entry.family == "first fetch" else sweep
        points, faults = walk(entry, heap, classes, report, options.max_points)
        report(f"DONE\t{entry.name}\t{entry.family}\t{points}\t{faults}")
    out.close()


# ---------------------------------------------------------------------------
# The parent: batches in child processes

def list_entries(heap):
    vc = import_module()
    entries = first_fetch_entries(vc) + derive_entries(vc) + conversion_entries(vc)
    if heap == "cxx":
        entries += extra_entries(entries)
    return [(e.name, e.family) for e in entries]


def run_batch(names, heap, options):
    """Sweeps `names` in child processes; a crash or a hang is recorded with its
    entry and N, and the batch goes on with the next entry."""
    families = {}
    faults = []
    pending = list(names)
    while pending:
        with tempfile.NamedTemporaryFile("r", suffix=".progress", delete=False) as progress_file:
            progress = progress_file.name
        command = [sys.executable, os.path.abspath(__file__), "--child", "--heap", heap, "--mode", options.mode,
                   "--progress", progress,
                   "--max-points", str(options.max_points), "--", *pending]
        # The child's standard error (the report of every internal fault provoked,
        # and the last words of a crash) goes to a file, read after a crash.
        stderr_file = tempfile.TemporaryFile("w+")
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=stderr_file, text=True)
        last_size, last_change, hung = 0, time.monotonic(), False
        while process.poll() is None:
            time.sleep(0.2)
            size = os.path.getsize(progress)
            if size != last_size:
                last_size, last_change = size, time.monotonic()
            elif time.monotonic() - last_change > options.hang_seconds:
                process.kill()
                hung = True
        process.wait()
        stderr_file.seek(0)
        stderr = stderr_file.read()[-2000:]
        stderr_file.close()
        with open(progress) as f:
            lines = f.read().splitlines()
        os.unlink(progress)
        at = None
        for line in lines:
            fields = line.split("\t")
            if fields[0] == "AT":
                at = (fields[1], fields[2])
            elif fields[0] == "DONE":
                name, family, points, count = fields[1:]
                if options.verbose:
                    print(f"{heap:<6} {name:<64} {points:>5} points {count} faults", flush=True)
                pending.remove(name)
                total = families.setdefault(family, [0, 0])
                total[0] += int(points)
                total[1] += 1
                at = None
            elif fields[0] == "FAULT":
                faults.append("\t".join(fields[1:]))
            elif fields[0] == "NOTE":
                print(fields[1], flush=True)
        if process.returncode == 0 and not pending:
            break
        if at is None:  # died before or between entries
            sys.exit(f"the sweep's child process failed outside any entry:\n{stderr}")
        what = "hung" if hung else f"crashed (exit status {process.returncode})"
        faults.append(f"{heap}\t{at[0]}\tN={at[1]}\tthe process {what}: {stderr.strip()[-400:]}")
        pending.remove(at[0])  # the rest of that entry's walk is not trusted
    return families, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--heap", choices=("python", "cxx"), required=True)
    parser.add_argument("--mode", choices=("once", "onward"), default="once",
                        help="fail the N-th allocation only, or every one from the N-th on (default once)")
    parser.add_argument("--only", help="sweep only the entries whose name contains this text")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)), help="child processes at once")
    parser.add_argument("--batch", type=int, default=12, help="entries per child process (default 12)")
    parser.add_argument("--max-points", type=int, default=MAX_POINTS, help="injection points per entry at most")
    parser.add_argument("--hang-seconds", type=float, default=60.0, help="no progress for this long is a hang")
    parser.add_argument("--verbose", action="store_true", help="print the points of each entry")
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--progress", help=argparse.SUPPRESS)
    parser.add_argument("names", nargs="*", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child:
        return child(options)

    started = time.monotonic()
    entries = [(n, f) for n, f in list_entries(options.heap) if not options.only or options.only in n]
    names = [n for n, _ in entries]
    batches = [names[k:k + options.batch] for k in range(0, len(names), options.batch)]
    families, faults = {}, []
    with concurrent.futures.ThreadPoolExecutor(max(1, options.jobs)) as pool:
        for batch_families, batch_faults in pool.map(lambda b: run_batch(b, options.heap, options), batches):
            for family, (points, count) in batch_families.items():
                total = families.setdefault(family, [0, 0])
                total[0] += points
                total[1] += count
            faults += batch_faults
    print(f"{options.heap} heap: injection points per entry family")
    for family in sorted(families):
        points, count = families[family]
        print(f"  {family:<24} {count:>3} entries {points:>7} points")
    total = sum(p for p, _ in families.values())
    print(f"{options.heap} heap: {total} injection points over {len(entries)} entries, {len(faults)} faults, "
          f"{time.monotonic() - started:.1f} s")
    for line in faults:
        print("FAULT " + line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
