"""The thread pool on its own: builds tests/native/thread_pool_check.cpp against
src/parallel and runs it with the pool at its full size and pinned to one CPU."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
COMPILER = shutil.which("g++") or shutil.which("c++") or shutil.which("clang++")


@pytest.fixture(scope="module")
def pool_check(tmp_path_factory):
    if COMPILER is None:
        pytest.skip("no C++ compiler to build the native pool check")
    binary = tmp_path_factory.mktemp("pool") / "thread_pool_check"
    subprocess.run(
        [COMPILER, "-std=c++20", "-O2", "-pthread", f"-I{ROOT / 'src'}",
         str(ROOT / "tests/native/thread_pool_check.cpp"),
         str(ROOT / "src/parallel/thread_pool.cpp"), str(ROOT / "src/runtime/interrupt.cpp"),
         str(ROOT / "src/runtime/thread_storage.cpp"), "-o", str(binary)],
        check=True, timeout=300,
    )
    return binary


HAS_AFFINITY = hasattr(os, "sched_setaffinity")


@pytest.mark.parametrize(
    "cpus",
    [None, pytest.param({0}, marks=pytest.mark.skipif(not HAS_AFFINITY, reason="needs CPU affinity"))],
    ids=["all-cpus", "one-cpu"],
)
def test_pool_contract(pool_check, cpus):
    # Index order, the first failure rethrown, abandoned work, nested steps, fork,
    # a caller's interrupt check stopping a step.
    preexec = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    done = subprocess.run([str(pool_check)], capture_output=True, text=True, timeout=120,
                          preexec_fn=preexec)
    assert done.returncode == 0, done.stdout + done.stderr
    # Without an affinity mask the pool has one participant per logical processor.
    expected = 1 if cpus else len(os.sched_getaffinity(0)) if HAS_AFFINITY else os.cpu_count()
    assert done.stdout == f"ok {expected}\n"
