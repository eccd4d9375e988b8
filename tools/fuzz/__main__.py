#!/usr/bin/env python3
"""Structured fuzzer for vesko_core and its companion vesko_core_arrays: hostile
argument trees for every function, constructor, method and writable attribute,
each case run in a child process.

Each case is one call built from its own seed: the argument tree follows the
entry's parameter kinds, with nodes replaced by hostile values (wrong types,
huge and negative ints, NaN, infinities and -0.0, surrogates and NUL, a lying
__len__, __index__/__float__/__iter__ that raise or change things, the module's
own instances in the wrong places) and callbacks that read, write and delete
attributes of the instances in use, clear the lists and change the dicts being
read, while the call converts its arguments.

Some calls are interrupted: a timer's signal handler raises part way through.

The oracle:
  - the call returns, or raises only what the contract allows: TypeError,
    OverflowError, ValueError, UnicodeEncodeError, MemoryError, SizeViolation,
    RuntimeError "Already borrowed" / "Already mutably borrowed", the
    internal-error exception for the known faults (an index past the end, an
    unordered comparison, a dict changed while read), or the exception a
    hostile object raised itself; a failing __len__ never ends the call;
  - a call of vesko_core_arrays agrees with the same call of its vesko_core
    counterpart (the same arguments, callbacks and all, made again from the
    case's seed): its result equals numpy.array of the counterpart's bit for
    bit (qubo_energies: the energies the spectrum enumerates), or it fails with
    the same class and message (a message naming the counterpart names the
    array function instead); interrupted calls are not compared;
  - the process never dies or hangs (a crash is recorded with its seed);
  - afterwards every instance reads back, unchanged unless one of its setters
    succeeded, and a write of each writable attribute succeeds (nothing is left
    borrowed).

    python3 tools/fuzz --seconds 600              # campaign with a fresh seed
    python3 tools/fuzz --seed 123 --cases 20000   # reproducible campaign
    python3 tools/fuzz --replay 123456            # one case, in this process

The package: kinds.py (the kind of every parameter, written by hand, and its
check against the modules), tables.py (what to call, read from the modules),
hostile.py (hostile values), generator.py (instances and argument trees),
oracle.py (allowed exceptions, the array module against vesko_core, checks
after a case), runner.py (cases, child processes, the campaign).
The package tools/surface is shared with the tests and the other tools; its
sample instances join each case's pool of instances.
"""

import argparse
import os
import random
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# This package runs as a directory, its own folder first on the path: tools/
# takes its place, where this package and tools/surface, which it shares with
# the tests and the other tools, are found.
sys.path[:1] = [TOOLS]

from fuzz.runner import Campaign, child_main, run_case  # noqa: E402
from fuzz.tables import vesko_core  # noqa: E402  (importing the tables checks them against the modules)
from surface import vesko_core_arrays  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, help="run batches until this much time has passed")
    parser.add_argument("--cases", type=int, help="number of cases (seeds SEED .. SEED+CASES-1)")
    parser.add_argument("--seed", type=int, help="first case seed (default: a fresh random one)")
    parser.add_argument("--replay", type=int, metavar="SEED", help="run one case in this process, verbosely")
    parser.add_argument("--jobs", type=int, default=max(1, min(4, len(os.sched_getaffinity(0)))),
                        help="child processes at a time")
    parser.add_argument("--child", nargs=2, type=int, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child:
        child_main(*options.child)
        return 0
    if options.replay is not None:
        outcome, violations = run_case(options.replay, verbose=True)
        return 1 if violations else 0
    if options.seconds is None and options.cases is None:
        options.seconds = 60.0
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**40)
    print(f"fuzzing vesko_core from {vesko_core.__file__} and vesko_core_arrays from "
          f"{vesko_core_arrays.__file__}; campaign seed {seed}", flush=True)
    return Campaign(seed, options.cases, options.seconds, options.jobs).run()


if __name__ == "__main__":
    sys.exit(main())
