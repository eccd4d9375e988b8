"""Makes the references and helpers beside the tests importable, supplies the host
package's `vesko.exceptions` from a test-only stand-in when the real package is not
installed, gives each test a random generator seeded by its own name, and skips the
tests marked `not_under_sanitizer` when the suite runs against the sanitizer build."""

import os
import random
import sys
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent
HOST_STANDIN = TESTS / "host_standin"

sys.path.insert(0, str(TESTS))

try:
    import vesko.exceptions  # noqa: F401  the host package, when installed
except ImportError:
    sys.modules.pop("vesko", None)
    sys.path.insert(0, str(HOST_STANDIN))
    # Child interpreters that the tests start see the same stand-in.
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [str(HOST_STANDIN), os.environ.get("PYTHONPATH")]))


@pytest.fixture
def rng(request):
    return random.Random(request.node.name)


# Set by .ci/sanitizers.sh for the test run only (the module reads no environment).
UNDER_SANITIZER = os.environ.get("VESKO_TEST_UNDER_SANITIZER") == "1"


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "not_under_sanitizer: cannot run against the sanitizer build: needs the real address "
        "space (address-space rlimits, exhausted memory), which AddressSanitizer takes over, or "
        "timings tuned to the ordinary build",
    )


def pytest_collection_modifyitems(config, items):
    if not UNDER_SANITIZER:
        return
    skip = pytest.mark.skip(reason="not meaningful under AddressSanitizer")
    for item in items:
        if "not_under_sanitizer" in item.keywords:
            item.add_marker(skip)
