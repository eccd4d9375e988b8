"""Makes the references and helpers beside the tests importable, the package the
tests share with the tools (tools/surface) and the benchmarks' numpy peers (the
whole-spectrum reference among them); supplies the host package's
`vesko.exceptions` from the stand-in in tools/host_standin when the real package
is not installed, gives each test a random generator seeded by its own name, and
skips the tests marked `not_under_sanitizer` when the suite runs against the
sanitizer build and those marked `not_under_emulation` when it runs under
qemu-user."""

import random
import sys
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent

sys.path[:0] = [str(TESTS), str(TESTS.parent / "tools"), str(TESTS.parent / "benchmarks")]

from helpers import UNDER_EMULATION, UNDER_SANITIZER  # noqa: E402
from surface import use_host_standin  # noqa: E402

use_host_standin()


@pytest.fixture
def rng(request):
    return random.Random(request.node.name)



def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "not_under_sanitizer: cannot run against the sanitizer build: needs the real address "
        "space (address-space rlimits, exhausted memory), which AddressSanitizer takes over, or "
        "timings tuned to the ordinary build",
    )
    config.addinivalue_line(
        "markers",
        "not_under_emulation: cannot run under qemu-user, which runs out of memory itself under "
        "tight rlimits and cannot fork inside a signal handler while other threads run",
    )
    config.addinivalue_line(
        "markers",
        "slow_under_emulation: starts an interpreter or a process pool per case, which qemu-user "
        "emulates from its first instruction (seconds each); the emulated run leaves it out where "
        "the test's other cases or the native runs cover the same code",
    )
    config.addinivalue_line(
        "markers",
        "same_on_every_build: its outcome depends on no build of the module and no CPU (compile "
        "and configure checks, a peer's computation of results that other tests check bit for "
        "bit); the sanitizer and emulated runs leave it out with -m 'not same_on_every_build'",
    )
    config.addinivalue_line(
        "markers",
        "fork_start_method: forks the test process, threads running, with multiprocessing's fork "
        "start method; the sanitizer run leaves it out (a sanitizer runtime that takes no allocator "
        "lock around fork() can leave the child waiting for ever on a lock another thread held)",
    )


def pytest_collection_modifyitems(config, items):
    skips = []
    if UNDER_SANITIZER:
        skips.append(("not_under_sanitizer", pytest.mark.skip(reason="not meaningful under AddressSanitizer")))
    if UNDER_EMULATION:
        skips.append(("not_under_emulation", pytest.mark.skip(reason="not meaningful under qemu-user")))
    for item in items:
        for marker, skip in skips:
            if marker in item.keywords:
                item.add_marker(skip)
