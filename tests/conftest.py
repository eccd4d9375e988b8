"""Makes the references and helpers beside the tests importable, and gives each
test a random generator seeded by its own name."""

import random
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))


@pytest.fixture
def rng(request):
    return random.Random(request.node.name)
