#!/usr/bin/env python3
"""Leak check for vesko_core and vesko_core_arrays: calls every entry many
times, with valid arguments and with arguments that fail, most of them late
(the last item of a long sequence is wrong, or the kernel refuses after
converting everything), and fails when the process keeps growing. The calls come from the table of
samples in tools/surface/samples.py, the entries from the built modules' surfaces; a
function, constructor, method or writable attribute the table lacks stops the
check before it starts (the test suite runs the same check: tests/test_tool_tables.py).

Three gauges are read after a warm-up and again after the calls, with the
collector run before each reading:
  - sys.getallocatedblocks(): blocks held by the interpreter's allocator (a
    Python object leaked per call shows as one or more blocks per call);
  - len(gc.get_objects()): objects the collector tracks;
  - the resident set size from /proc/self/statm (native buffers leaked per call:
    the valid arguments are long enough that a leaked copy of them is kilobytes).

    python tools/leak_check.py                    # 10^4 calls of each entry
    python tools/leak_check.py --calls 2000       # the quick CI run
    python tools/leak_check.py --only qubo        # entries whose name contains "qubo"

Run it against the ordinary build: AddressSanitizer keeps freed memory in
quarantine, so the resident set grows there without any leak.
"""

import argparse
import copy
import gc
import os
import pickle
import sys
import time

# What the tools share with the tests (tools/surface, beside this file).
import surface  # noqa: E402
from surface.samples import sample_calls, sample_instances, table_gaps  # noqa: E402

surface.use_host_standin()

import vesko_core  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")
ITEMS = 200  # items in the long sequences of the calls
WIDTH = 6  # variables, qubits, nodes and samples of the calls


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def coverage_gaps():
    """What the calls below lack for the built module: they are read from the
    table of samples in tools/surface/samples.py and derived from the module's surface,
    so only the table can lack something."""
    return table_gaps()


def build_entries():
    """(name, how, call, whether the call must fail) of every entry: the valid
    and the failing calls of the table of samples (long arguments, so that a
    leaked copy of them is kilobytes); every attribute read, text form,
    refused deletion, pickling and copying of every class; and the
    reconstruction of an instance from a pickle whose state fails late."""
    calls = sample_calls(ITEMS, WIDTH)
    samples = sample_instances()
    entries = []
    readable = dict(samples)  # the instance each class's attributes are read from
    for key, (valid, failing) in calls.items():
        kind, target = surface.resolve_entry(key)
        if kind == "attribute":
            class_name, attr = target
            instance = sample_instances()[class_name]
            name = f"{key} ="
            call = (lambda instance, attr: lambda *args: setattr(instance, attr, *args))(instance, attr)
        else:
            name = f"{key}()" if kind == "constructor" else key
            call = target
        if valid is not None:
            entries.append((name, "valid", (lambda call, args: lambda: call(*args))(call, valid), False))
            if kind == "constructor":  # larger than the sample: a leaked copy of its fields shows
                readable[key] = call(*valid)
        for how, args in failing.items():
            entries.append((name, how, (lambda call, args: lambda: call(*args))(call, args), True))
    support = surface.support_module()
    for class_name, obj in readable.items():
        cls = type(obj)
        for attr in surface.attributes(cls):
            entries.append((f"{class_name}.{attr}", "valid", lambda obj=obj, attr=attr: getattr(obj, attr), False))
        entries.append((f"repr({class_name})", "valid", lambda obj=obj: repr(obj), False))
        for attr in surface.writable_attributes(cls, obj):
            entries.append((f"del {class_name}.{attr}", "refused", lambda obj=obj, attr=attr: delattr(obj, attr),
                            True))
        if not support:  # pickling and copying need the support module
            continue
        for how, copier in (("pickle", lambda o: pickle.loads(pickle.dumps(o))), ("copy.copy", copy.copy),
                            ("copy.deepcopy", copy.deepcopy)):
            entries.append((f"{how} {class_name}", "valid", lambda obj=obj, copier=copier: copier(obj), False))
        late_state = calls[class_name].failing.get("the last item")
        if late_state is not None:  # a pickle's state is its constructor's arguments
            entries.append((f"restore {class_name}", "the last item",
                            lambda name=class_name, state=late_state: support._restore(name, state), True))
    return entries


class QuietStderr:
    """Sends file descriptor 2 to /dev/null: each internal fault writes a report
    there, which thousands of deliberate faults would turn into noise."""

    def __enter__(self):
        sys.stderr.flush()
        self.saved = os.dup(2)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.close(devnull)

    def __exit__(self, *exc):
        os.dup2(self.saved, 2)
        os.close(self.saved)


def measure(call, calls, expect_failure):
    def run(count):
        for _ in range(count):
            try:
                call()
            except BaseException as error:  # noqa: BLE001 - failures are the point here
                if not expect_failure:
                    raise
                del error
            else:
                if expect_failure:
                    raise AssertionError("the late-failing call succeeded")

    run(min(500, calls))
    gc.collect()
    blocks, objects, rss = sys.getallocatedblocks(), len(gc.get_objects()), rss_bytes()
    run(calls)
    gc.collect()
    return sys.getallocatedblocks() - blocks, len(gc.get_objects()) - objects, rss_bytes() - rss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", type=int, default=10_000, help="times each entry call is made (default 10000)")
    parser.add_argument("--only", help="check only the entries whose name contains this text")
    parser.add_argument("--rss-tolerance-kb", type=int, default=1024,
                        help="allowed resident-set growth per entry call (default 1024)")
    options = parser.parse_args()

    # Growth allowed per entry call: the allocator's own caches, not one
    # block or object per call.
    block_tolerance = 128 + options.calls // 50
    object_tolerance = 16
    started = time.monotonic()
    failures = []
    checked = 0
    gaps = coverage_gaps()
    if gaps:
        raise SystemExit("leak_check: the module has entries this check cannot call: " + "; ".join(gaps))
    entries = build_entries()
    print(f"{'entry':<52} {'call':<40} {'blocks':>7} {'objects':>7} {'rss KiB':>8}")
    for name, how, call, must_fail in entries:
        if options.only and options.only not in name:
            continue

        def over(growth):
            blocks, objects, rss = growth
            return blocks > block_tolerance or objects > object_tolerance or rss > options.rss_tolerance_kb * 1024

        with QuietStderr():
            growth = measure(call, options.calls, must_fail)
            # A leak grows again on a second round; the allocator settling once does not.
            if over(growth):
                growth = measure(call, options.calls, must_fail)
        blocks, objects, rss = growth
        checked += 1
        bad = over(growth)
        print(f"{name:<52} {how[:40]:<40} {blocks:>7} {objects:>7} {rss // 1024:>8}{'   LEAK' if bad else ''}",
              flush=True)
        if bad:
            failures.append(f"{name} ({how})")
    print(f"{checked} entry calls, {options.calls} times each, in {time.monotonic() - started:.1f} s; "
          f"tolerance {block_tolerance} blocks, {object_tolerance} objects, {options.rss_tolerance_kb} KiB")
    if failures:
        print("growth beyond the tolerance: " + ", ".join(failures))
        return 1
    print("no leaks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
