"""Regression gate on the instructions each entry of the module executes per call,
counted by valgrind's callgrind at a small fixed size and compared with the
committed baseline benchmarks/instruction_counts.json. Unlike wall time, the count
repeats exactly on a busy machine, so a slowdown of a few percent shows.

    python3 benchmarks/instruction_counts.py                # compare; exit 1 past +2%
    python3 benchmarks/instruction_counts.py --update       # re-baseline on purpose
    python3 benchmarks/instruction_counts.py --update-new   # add new entries, keep the rest

Every entry with a loop is called in one interpreter under callgrind (inputs from
benchmarks/inputs.py, whose UNCOUNTED says why each other entry is left out;
coverage_gaps() names an entry of the modules in neither, or counted without a
baseline, and the test suite runs it: tests/test_tool_tables.py). The count
covers the call alone: argument conversion, kernel, result objects; the result
is freed after the window closes. The process is held to one logical
processor, so the thread pool's chunks all run on the calling thread. A tiny library compiled here opens and closes the window with
callgrind's client requests, after a warm-up call, with the cyclic collector
switched off and a fixed hash seed. Each entry is counted three times and the
least count kept.

The count leaves out the C library allocator's inner search (glibc's _int_malloc,
_int_free and their helpers): how far it walks its free lists depends on the
heap's whole history (a few bytes more in the environment moved one entry by 9%),
not on the call. Every allocation still counts through malloc and free
themselves, so a call that allocates more shows.

The counts depend on the compiler, its flags and the vector width the kernels
pick (valgrind offers AVX2 at most): the baseline is for the build CI makes,
`pip install .` with Debian 12's g++ 12 in Release mode.
"""

import argparse
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The surface of the built modules, read by tools/surface (coverage_gaps).
sys.path.insert(1, str(HERE.parent / "tools"))
BASELINE = HERE / "instruction_counts.json"
TOLERANCE = 1.02
REPEATS = 3
# glibc's heap internals, left out of the count (see above); unlink_chunk carries a
# compiler suffix (unlink_chunk.constprop.0).
ALLOCATOR_INTERNALS = ("_int_malloc", "_int_free", "_int_realloc", "_int_memalign", "malloc_consolidate",
                       "unlink_chunk", "sysmalloc", "systrim", "alloc_perturb")
UPDATE_COMMAND = "python3 benchmarks/instruction_counts.py --update"

WINDOW_SOURCE = r"""
#include <valgrind/callgrind.h>
void count_window_open(void) { CALLGRIND_ZERO_STATS; }
void count_window_close(const char* name) { CALLGRIND_DUMP_STATS_AT(name); }
"""


def measure_inside(library):
    """Runs under callgrind: one window per entry, dumped under the entry's name."""
    import ctypes
    import gc

    from inputs import small_calls

    window = ctypes.CDLL(library)
    window.count_window_close.argtypes = [ctypes.c_char_p]
    calls = small_calls()
    gc.collect()
    gc.disable()
    for name, call in calls.items():
        call()  # first-use work (the thread pool, interned names) stays outside the count
        for repeat in range(REPEATS):
            label = f"{name}#{repeat}".encode()
            window.count_window_open()
            result = call()
            window.count_window_close(label)
            del result
    print(json.dumps(list(calls)))


def build_window_library(directory):
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        sys.exit("instruction counts need a C compiler (cc or gcc) for the counting window")
    source, library = Path(directory) / "window.c", Path(directory) / "libwindow.so"
    source.write_text(WINDOW_SOURCE)
    subprocess.run([compiler, "-O1", "-shared", "-fPIC", str(source), "-o", str(library)], check=True)
    return library


def interpreter(python):
    """The interpreter's own binary: a launcher script (pyenv's shims) is not what
    valgrind should run, while a virtual environment's path must be kept."""
    done = subprocess.run([python, "-c", "import sys; print(sys.executable)"], capture_output=True, text=True,
                          check=True)
    return done.stdout.strip()


def count(python):
    """Instructions per call of every entry, name -> count, in call order."""
    if shutil.which("valgrind") is None:
        sys.exit("instruction counts need valgrind (apt-get install valgrind)")
    with tempfile.TemporaryDirectory() as directory:
        library = build_window_library(directory)
        out = Path(directory) / "callgrind.out"
        env = {**os.environ, "PYTHONHASHSEED": "0"}
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", interpreter(python),
             str(Path(__file__).resolve()), "--inside", str(library)],
            env=env, capture_output=True, text=True,
            # One logical processor: the thread pool then runs every chunk on the caller, so
            # the count neither depends on the machine's cores nor on how workers share chunks.
            preexec_fn=lambda: os.sched_setaffinity(0, {min(os.sched_getaffinity(0))}))
        if done.returncode != 0:
            sys.exit(f"the counting run failed:\n{done.stderr[-4000:]}")
        names = json.loads(done.stdout.splitlines()[-1])
        counts = {}
        for dump in Path(directory).glob("callgrind.out.*"):
            label, instructions = read_dump(dump)
            name = label.rsplit("#", 1)[0]
            counts[name] = min(instructions, counts.get(name, instructions))
    return {name: counts[name] for name in names}


def read_dump(dump):
    """(window label, instructions less the allocator's internals) of one callgrind dump."""
    label, total, internals = None, None, 0
    names, function, after_call = {}, "", False
    with open(dump) as lines:
        for line in lines:
            if line.startswith("desc: Trigger:"):
                label = line.split("Client Request: ", 1)[1].strip()
            elif line.startswith(("summary:", "totals:")) and total is None:
                total = int(line.split()[1])
            elif line.startswith(("fn=", "cfn=")):
                # Names are compressed: "(id) name" the first time, "(id)" after.
                ident, _, text = line.rstrip("\n").split("=", 1)[1].partition(" ")
                if text:
                    names[ident] = text
                if line.startswith("fn="):
                    function = names.get(ident, "")
            elif line.startswith("calls="):
                after_call = True  # the next cost line is the callee's inclusive cost
            elif line[:1].isdigit() or line[:1] in "+-*":
                if after_call:
                    after_call = False
                elif function.split(".", 1)[0] in ALLOCATOR_INTERNALS:
                    internals += int(line.split()[-1])
    return label, total - internals


def coverage_gaps(with_baseline=True):
    """What the gate lacks for the built modules: a function, constructor or method
    neither counted (small_calls in benchmarks/inputs.py) nor left out with its
    reason (UNCOUNTED there), rows for what the modules do not have, and (unless
    `with_baseline` is false) a counted entry without a baseline count; empty when
    they agree."""
    import surface
    from inputs import UNCOUNTED, small_calls

    entries = [*surface.functions_and_methods(), *surface.constructors()]
    counted = list(small_calls())
    baseline = json.loads(BASELINE.read_text())["counts"]
    gaps = [f"{entry}: neither counted in benchmarks/inputs.py small_calls nor left out in UNCOUNTED there"
            for entry in entries if entry not in counted and entry not in UNCOUNTED]
    gaps += [f"{entry}: counted and left out in benchmarks/inputs.py" for entry in counted if entry in UNCOUNTED]
    gaps += [f"{entry} in benchmarks/inputs.py, which the modules do not have"
             for entry in [*counted, *UNCOUNTED] if entry not in entries]
    if with_baseline:
        gaps += [f"{entry}: no baseline count in {BASELINE.name}; count it with "
                 "`python3 benchmarks/instruction_counts.py --update-new`" for entry in counted if entry not in baseline]
        gaps += [f"{entry}: a baseline count in {BASELINE.name}, but no longer counted" for entry in baseline
                 if entry not in counted]
    return gaps


def compare(counts, baseline):
    """Prints the table; returns the failure messages."""
    failures = []
    print(f"{'entry':50s} {'baseline':>13s} {'this build':>13s} {'ratio':>7s}")
    for name, this in counts.items():
        base = baseline.get(name)
        if base is None:
            print(f"{name:50s} {'-':>13s} {this:13,d}")
            failures.append(f"{name}: no baseline count (this build {this:,}); re-baseline with `{UPDATE_COMMAND}`")
            continue
        ratio = this / base
        print(f"{name:50s} {base:13,d} {this:13,d} {ratio:7.4f}")
        if ratio > TOLERANCE:
            failures.append(f"{name}: {this:,} instructions per call against {base:,} in the baseline, "
                            f"ratio {ratio:.4f} (more than +{(TOLERANCE - 1) * 100:.0f}%)")
    for name in baseline.keys() - counts.keys():
        failures.append(f"{name}: in the baseline but no longer counted; re-baseline with `{UPDATE_COMMAND}`")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--update", action="store_true", help=f"write the counts to {BASELINE.name}")
    parser.add_argument("--update-new", action="store_true",
                        help=f"add the counts of the entries {BASELINE.name} lacks, keeping the others, and compare")
    parser.add_argument("--python", default=sys.executable, help="interpreter with vesko_core importable")
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        measure_inside(args.inside)
        return
    gaps = coverage_gaps(with_baseline=False)
    if gaps:
        sys.exit("the counted entries and the modules disagree: " + "; ".join(gaps))
    counts = count(args.python)
    if args.update:
        version = subprocess.run(["valgrind", "--version"], capture_output=True, text=True).stdout.strip()
        record = {
            "about": "Instructions per call of each entry at a small fixed size (the least of "
                     f"{REPEATS} calls, "
                     "glibc's allocator internals left out), counted by callgrind for the "
                     f"build CI makes (pip install ., Release, Debian 12 g++ 12). Re-baseline: {UPDATE_COMMAND}",
            "counted_with": f"{version}, Python {platform.python_version()}, {platform.machine()}",
            "counts": counts,
        }
        BASELINE.write_text(json.dumps(record, indent=1) + "\n")
        for name, this in counts.items():
            print(f"{name:50s} {this:13,d}")
        print(f"baseline written to {BASELINE.relative_to(HERE.parent)}")
        return
    if args.update_new:
        record = json.loads(BASELINE.read_text())
        new = {name: this for name, this in counts.items() if name not in record["counts"]}
        record["counts"].update(new)
        BASELINE.write_text(json.dumps(record, indent=1) + "\n")
        print(f"added to {BASELINE.relative_to(HERE.parent)}: {', '.join(new) or 'nothing'}")
    failures = compare(counts, json.loads(BASELINE.read_text())["counts"])
    if failures:
        print("\ninstruction counts grew:" if any("ratio" in f for f in failures) else "")
        print("\n".join(failures))
        print(f"If the growth is intended, re-baseline with `{UPDATE_COMMAND}` and commit the JSON.")
        sys.exit(1)
    print(f"\nno entry grew by more than {(TOLERANCE - 1) * 100:.0f}%")


if __name__ == "__main__":
    main()
