"""Makes the references and helpers beside the tests importable, supplies the host
package's `vesko.exceptions` from a test-only stand-in when the real package is not
installed, and gives each test a random generator seeded by its own name."""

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
