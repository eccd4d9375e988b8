"""Running out of memory never ends the process: under an address-space or data
limit, a call that cannot get its memory raises MemoryError on the main thread,
on a new Python thread and inside the thread pool, and the process goes on.

Each case runs in a child process whose limit the test lowers with prlimit once
the interpreter and the module are loaded, so the budget left for the call is
known and small. The cgroup limit is checked on prepared trees by a native
program (tests/native/memory_limits_check.cpp)."""

import os
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from waits import WAIT, killed_after

ROOT = Path(__file__).resolve().parent.parent
COMPILER = shutil.which("g++") or shutil.which("c++") or shutil.which("clang++")
PRLIMIT = shutil.which("prlimit")
needs_prlimit = pytest.mark.skipif(PRLIMIT is None, reason="prlimit (util-linux) is not installed")
# Exhausting memory under a lowered limit means nothing under AddressSanitizer: its
# shadow and allocator regions are mapped up front, and its allocator reports instead
# of failing.
not_under_sanitizer = pytest.mark.not_under_sanitizer
# qemu-user runs out of memory itself under these limits, before the module does.
not_under_emulation = pytest.mark.not_under_emulation

# Bytes the child may still map once its limit is lowered.
BUDGET = 384 << 20
COMPILE = 300  # seconds for one native check to compile

PRELUDE = """
import gc, os, resource, sys, threading
import vesko_core

def mapped(field):
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[field]) * os.sysconf("SC_PAGE_SIZE")

def remaining():
    limits = [resource.getrlimit(resource.RLIMIT_AS)[0] - mapped(0),
              resource.getrlimit(resource.RLIMIT_DATA)[0] - mapped(5)]
    return min(limit for limit, (soft, _) in zip(limits, [resource.getrlimit(resource.RLIMIT_AS),
                                                          resource.getrlimit(resource.RLIMIT_DATA)])
               if soft != resource.RLIM_INFINITY)

def exhaust_while_building():
    # Couplings in, couplings out: the input is one shared tuple per slot, but
    # every result item is new (two tuples and a float), so the result cannot be
    # built, and memory runs out object by object, as in any large result.
    n = remaining() // 100
    couplings = [((0, 1), 1.0)] * n
    try:
        vesko_core.apply_coupling_correction(couplings, [])
    except MemoryError:
        return "MemoryError"
    return "no error"

def sample_call():
    return vesko_core.apply_coupling_correction([((0, 1), 2.0)], [((0, 1), 0.5)])

SAMPLE = sample_call()  # made before the limit is lowered

def still_healthy():
    assert gc.isenabled()
    assert sample_call() == SAMPLE
    try:
        vesko_core.cutting.reconstruct_expectation([], [], [])
    except ValueError:
        pass
    return "healthy"
{setup}
print(os.getpid(), flush=True)
sys.stdin.readline()  # the parent lowers the limit meanwhile
"""


def run_limited(scenario, limit="as", setup=""):
    """Runs `scenario` in a child with `limit` (as or data) lowered to what the
    child already uses plus BUDGET; returns its output lines."""
    code = textwrap.dedent(PRELUDE).format(setup=textwrap.dedent(setup)) + textwrap.dedent(scenario)
    child = subprocess.Popen([sys.executable, "-c", code], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        with killed_after(WAIT, child):
            pid = int(child.stdout.readline())
        with open(f"/proc/{pid}/statm") as statm:
            fields = statm.read().split()
        used = int(fields[0] if limit == "as" else fields[5]) * os.sysconf("SC_PAGE_SIZE")
        subprocess.run([PRLIMIT, "--pid", str(pid), f"--{limit}={used + BUDGET}:"], check=True, timeout=WAIT)
        out, err = child.communicate("go\n", timeout=300)
    finally:
        child.kill()
        child.wait(timeout=WAIT)
    assert child.returncode == 0, f"exit {child.returncode}\n{out}{err}"
    return out.split()


@not_under_sanitizer
@not_under_emulation
@needs_prlimit
@pytest.mark.parametrize("limit", ["as", "data"])
def test_main_thread_gets_memory_error_while_a_result_is_built(limit):
    assert run_limited("print(exhaust_while_building(), still_healthy())", limit) == ["MemoryError", "healthy"]


@not_under_sanitizer
@needs_prlimit
def test_a_new_thread_gets_memory_error_and_the_process_goes_on():
    # The thread's first C++ exception is the one thrown with memory exhausted.
    scenario = """
    outcome = []
    worker = threading.Thread(target=lambda: outcome.append(exhaust_while_building()))
    worker.start()
    worker.join()
    again = threading.Thread(target=lambda: outcome.append(still_healthy()))
    again.start()
    again.join()
    print(*outcome, still_healthy())
    """
    assert run_limited(scenario) == ["MemoryError", "healthy", "healthy"]


@not_under_sanitizer
@needs_prlimit
@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="the pool has no workers on one CPU")
def test_a_memory_error_inside_the_pool_reaches_the_caller():
    # Nine runs of n variables are two blocks, each needing 64 n bytes of scratch
    # on the pool: the up-front check (81 n) passes, but two blocks in flight at
    # once (137 n with the assignments) cannot fit in 110 n.
    setup = """
    terms = [((0, 0), 1.0)] * 2000  # enough work for the pool
    vesko_core.simulate_qubo_runs(terms, [1] * 8, 64, 0.5, 1)  # starts the workers
    """
    scenario = """
    outcomes = set()
    for attempt in range(10):  # the two blocks may also run one after the other
        n = remaining() // 110
        base = bytes(n)
        try:
            runs = vesko_core.simulate_qubo_runs(terms, base, 9, 0.5, attempt)
            outcomes.add("ran")
            del runs
        except MemoryError:
            outcomes.add("MemoryError")
            break
        finally:
            del base
    print(*sorted(outcomes), still_healthy())
    """
    out = run_limited(scenario, setup=setup)
    assert "MemoryError" in out and out[-1] == "healthy"


@needs_prlimit
@pytest.mark.parametrize("limit", ["as", "data"])
def test_a_request_beyond_the_limit_is_refused_before_allocating(limit):
    # 60 million variables fit the machine but not the budget: refused by the
    # size check (its own message), not by an allocation failing midway.
    scenario = """
    try:
        vesko_core.qubo_criticality([((0, 0), 1.0)], 60_000_000)
    except MemoryError as error:
        print(repr(str(error)))
    print(len(vesko_core.qubo_criticality([((0, 0), 1.0)], 200_000)), still_healthy())
    """
    expected = ("'cannot allocate the criticality of 60000000 variables: "
                "it needs more memory than is available to the process'")
    assert run_limited(scenario, limit) == expected.split() + ["200000", "healthy"]


def test_cgroup_limits_are_found_on_every_layout(tmp_path):
    if COMPILER is None:
        pytest.skip("no C++ compiler to build the native check")
    binary = tmp_path / "memory_limits_check"
    subprocess.run([COMPILER, "-std=c++20", "-O2", f"-I{ROOT / 'src'}", str(ROOT / "tests/native/memory_limits_check.cpp"),
                    str(ROOT / "src/runtime/memory.cpp"), "-o", str(binary)], check=True, timeout=COMPILE)
    done = subprocess.run([str(binary), str(tmp_path / "trees")], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and done.stdout == "ok\n", done.stdout + done.stderr


@pytest.fixture(scope="module", params=["shared", "static"], ids=["shared-runtime", "static-runtime"])
def thread_storage_check(request, tmp_path_factory):
    # The C++ runtime as a shared library (development builds) or linked into
    # the module (release wheels).
    c_compiler = shutil.which("gcc") or shutil.which("cc")
    if COMPILER is None or c_compiler is None:
        pytest.skip("no C and C++ compilers to build the native check")
    directory = tmp_path_factory.mktemp("thread_storage")
    library = directory / "libthread_storage_probe.so"
    runtime = ["-static-libstdc++"] if request.param == "static" else []
    built = subprocess.run([COMPILER, "-std=c++20", "-O2", "-shared", "-fPIC", *runtime, f"-I{ROOT / 'src'}",
                            str(ROOT / "tests/native/thread_storage_probe.cpp"), str(ROOT / "src/runtime/thread_storage.cpp"),
                            "-o", str(library)], capture_output=True, text=True, timeout=COMPILE)
    if built.returncode != 0 and runtime:
        pytest.skip("the compiler cannot link its C++ runtime statically")
    assert built.returncode == 0, built.stderr
    program = directory / "thread_storage_check"
    subprocess.run([c_compiler, "-O2", str(ROOT / "tests/native/thread_storage_check.c"), "-o", str(program),
                    "-ldl", "-pthread"], check=True, timeout=COMPILE)
    return program, library


@not_under_sanitizer
@not_under_emulation
@pytest.mark.parametrize("where", ["main", "thread"])
def test_a_prepared_thread_throws_its_first_exception_with_the_heap_exhausted(thread_storage_check, where):
    # Unprepared, a new thread's first throw with no memory left ends the
    # process in the C library ("cannot allocate memory for thread-local data").
    program, library = thread_storage_check
    done = subprocess.run([str(program), str(library), "prepare", where], capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stdout) == (0, "1\n"), done.stderr
