"""A failed allocation ends a call with MemoryError and changes nothing that a
later call sees, also where the module fetches a class on first need: the
SizeViolation class of the host package and the internal-error class of the
support module. A MemoryError while one of them is fetched is the call's
MemoryError, not a failure to import and not a fallback class kept for the
rest of the process; the next call fetches the right class.

Each case runs in a fresh interpreter, whose first fetch meets a module that
runs out of memory once. The sweep of every entry over every allocation, on
both heaps, is tools/alloc_failures.py (CI: .ci/alloc_failures.sh)."""

import ctypes
import gc
import subprocess
import sys
import textwrap

import pytest

import vesko_core

SCRIPT = """
import sys, types
import vesko_core

def fails_once(module, name):
    # The attribute raises MemoryError on its first read only, as the
    # interpreter does when an allocation fails while it is looked up.
    value = getattr(module, name)
    delattr(module, name)
    def attribute(wanted):
        if wanted != name:
            raise AttributeError(wanted)
        setattr(module, name, value)
        raise MemoryError()
    module.__getattr__ = attribute
    return value

def outcome(call):
    try:
        call()
    except BaseException as error:
        return error
    return None

qubo = [((0, 1), 1.0), ((1, 1), -0.5)]
if sys.argv[1] == "size violation":
    import vesko.exceptions
    expected = fails_once(vesko.exceptions, "SizeViolation")
    call = lambda: vesko_core.qubo_energy_spectrum(qubo, 21)
else:
    import _vesko_core
    expected = fails_once(_vesko_core, "InternalError")
    call = lambda: vesko_core.qubo_energy_spectrum(qubo + [((0, 9), 1.0)], 2)
first, second, third = outcome(call), outcome(call), outcome(call)
print(type(first).__name__, type(second) is expected, type(third) is expected)
"""


@pytest.mark.parametrize("case", ["size violation", "internal fault"])
def test_memory_error_while_a_class_is_first_fetched_is_reported_as_such_and_not_kept(case):
    run = subprocess.run([sys.executable, "-c", textwrap.dedent(SCRIPT), case], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["MemoryError", "True", "True"]


def test_the_ordinary_build_carries_no_failing_allocator():
    # The allocator that fails on request exists only in the test build made
    # with VESKO_ALLOC_FAILURE_INJECTION (release wheels: tools/check_wheel_binary.py).
    library = ctypes.CDLL(vesko_core.__file__)
    assert not hasattr(library, "vesko_alloc_failure_arm")


def test_memory_error_while_a_conversion_error_is_reworded_is_not_an_unprintable_type_error():
    testcapi = pytest.importorskip("_testcapi")

    class NotAnIndex:
        def __index__(self):
            raise TypeError("not", "an index")  # str() of it allocates

    refused = NotAnIndex()
    outcomes = set()
    for n in range(60):  # past the allocations the call makes
        testcapi.set_nomemory(n, n + 1)
        try:
            vesko_core.qubo_energy_spectrum([], refused)
        except (TypeError, MemoryError) as error:
            testcapi.remove_mem_hooks()
            outcomes.add((type(error), str(error)))
        else:
            testcapi.remove_mem_hooks()
    assert outcomes == {(TypeError, "argument 'n_vars': ('not', 'an index')"), (MemoryError, "")}


def test_memory_error_while_pickling_is_connected_fails_the_import_and_a_second_import_connects_it():
    script = """
import pickle, _vesko_core
connect = _vesko_core._connect
def fails_once(*args):
    _vesko_core._connect = connect
    raise MemoryError()
_vesko_core._connect = fails_once
try:
    import vesko_core
except MemoryError:
    print("MemoryError")
import vesko_core
print(pickle.loads(pickle.dumps(vesko_core.cutting.SampleCoefficient(3, 0.5))).sample_index)
"""
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["MemoryError", "3"]


def test_a_dict_read_that_runs_out_of_memory_leaks_neither_key_nor_value():
    # A count too large for the interpreter's small-int cache is a new object:
    # when making the key next to it fails, the value must be released too.
    testcapi = pytest.importorskip("_testcapi")
    record = vesko_core.cutting.SubcircuitSampleCounts(0, "a", {"01": 2**64 - 1}, 0)

    def read_failing(n):
        testcapi.set_nomemory(n, n + 1)
        try:
            record.counts
        except MemoryError as error:
            error.__traceback__ = None
        finally:
            testcapi.remove_mem_hooks()

    for n in range(6):  # past the allocations the read makes
        for _ in range(50):  # fills the interpreter's free lists first
            read_failing(n)
        gc.collect()
        blocks = sys.getallocatedblocks()
        for _ in range(50):
            read_failing(n)
        gc.collect()
        assert sys.getallocatedblocks() - blocks < 25, n
