"""Pickling and copying of every class: round trips by value with pickle
protocols 2 to 5, copy.copy and copy.deepcopy, pickles that load in a fresh
interpreter, state that is refused, and a Python surface that stays as it was."""

import copy
import copyreg
import math
import pickle
import subprocess
import sys
import textwrap

import _vesko_core
import pytest
import surface
import vesko_core
from surface import InternalError
from surface.samples import sample_instances, snapshot
from vesko_core import cutting, ecc, sim

NAN = math.nan

# Every class of every __all__, read from the module: a class added there
# without a sample instance in surface.samples.sample_instances fails the round trips.
CLASSES = surface.classes()


ROUND_TRIPS = {
    **{f"pickle protocol {protocol}": (lambda p: lambda o: pickle.loads(pickle.dumps(o, p)))(protocol)
       for protocol in range(2, 6)},
    "copy.copy": copy.copy,
    "copy.deepcopy": copy.deepcopy,
}


@pytest.mark.parametrize("how", ROUND_TRIPS)
@pytest.mark.parametrize("name", CLASSES)
def test_round_trip_gives_an_equal_new_instance(name, how):
    samples = sample_instances()
    assert name in samples, f"no sample instance of {name} in tools/surface/samples.py"
    original = samples[name]
    assert type(original) is CLASSES[name]
    assert copyreg.dispatch_table.get(CLASSES[name]) is _vesko_core._reduce, f"{name} is not in the copyreg table"
    before = snapshot(original)
    result = ROUND_TRIPS[how](original)
    assert type(result) is type(original) and result is not original
    assert snapshot(result) == before
    assert snapshot(original) == before


def test_fields_without_attributes_survive():
    simulator = pickle.loads(pickle.dumps(sim.QuditSimulator(7, 3)))
    assert _vesko_core._state(simulator) == ("QuditSimulator", (7, 3))
    assert simulator.simulate() == [0, 0, 0]


def test_restored_count_records_reconstruct_like_the_originals():
    # The records carry a total derived from the counts at construction; a copy
    # must carry it too, or the reconstruction silently changes.
    counts = [
        cutting.SubcircuitSampleCounts(0, "A", {"0": 30, "1": 10}, 40),
        cutting.SubcircuitSampleCounts(0, "B", {"01": 5, "11": 15}, 20),
        cutting.SubcircuitSampleCounts(1, "A", {"1": 8}, 8),
        cutting.SubcircuitSampleCounts(1, "B", {"00": 4}, 4),
    ]
    coefficients = [cutting.SampleCoefficient(0, 0.75), cutting.SampleCoefficient(1, -0.25)]
    expected = cutting.reconstruct_expectation(counts, coefficients, ["A", "B"])
    for how in ("pickle protocol 5", "copy.copy", "copy.deepcopy"):
        copied = [ROUND_TRIPS[how](record) for record in counts]
        assert cutting.reconstruct_expectation(copied, coefficients, ["A", "B"]) == expected


def test_a_restored_solver_and_patch_compute_the_same():
    solver = pickle.loads(pickle.dumps(vesko_core.StackelbergSolver(0.9, 10, 0.1)))
    strength, score = solver.solve([0.8, 0.6, 0.9], [-10.0, -10.0, -12.0], [-8.0, -9.5, -7.0], [0.1, 0.3, 0.0], 2.0)
    assert strength == 2.0118062260616125
    assert repr(score) == repr(pickle.loads(pickle.dumps(score)))
    patch = pickle.loads(pickle.dumps(ecc.build_surface_code(3)))
    assert patch.z_stabilizers == [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]


def test_the_python_surface_is_unchanged():
    for cls in CLASSES.values():
        assert cls.__module__ == "builtins"
        added = {"__reduce__", "__reduce_ex__", "__getstate__", "__setstate__", "__getnewargs__",
                 "__getnewargs_ex__", "__copy__", "__deepcopy__", "__eq__", "__hash__"}
        assert not added & set(vars(cls)), cls
        assert cls.__eq__ is object.__eq__ and cls.__hash__ is object.__hash__
    assert {name for name in vars(vesko_core) if not name.startswith("__")} == set(vesko_core.__all__)


def run_python(code, stdin=b""):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], input=stdin, capture_output=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout


def test_pickles_load_in_a_fresh_interpreter_with_nothing_imported():
    originals = sample_instances()
    echoed = run_python(
        """
        import pickle, sys
        assert "vesko_core" not in sys.modules and "_vesko_core" not in sys.modules
        objects = pickle.loads(sys.stdin.buffer.read())
        assert "vesko_core" in sys.modules
        sys.stdout.buffer.write(pickle.dumps(objects, 5))
        """,
        stdin=pickle.dumps(originals, 5),
    )
    assert snapshot(pickle.loads(echoed)) == snapshot(originals)


class Forged:
    """Pickles as a reconstruction call with arbitrary state."""

    def __init__(self, name, state):
        self.name, self.state = name, state

    def __reduce__(self):
        return _vesko_core._restore, (self.name, self.state)


@pytest.mark.parametrize(
    "name, state, error, message",
    [
        ("Variable", ("a",), ValueError, "expected tuple of length 2, but got tuple of length 1"),
        ("Variable", ["a", "b"], TypeError, "'list' object cannot be converted to 'PyTuple'"),
        ("Variable", ("a", 1), TypeError, "argument 'domain': 'int' object cannot be converted to 'PyString'"),
        ("Interaction", ("a", "b", "1.0"), TypeError, "argument 'weight': "),
        ("PatchAssignment", (-1, 3, 0, 9), OverflowError, None),
        ("QuditSimulator", (2**64, 1), OverflowError, None),
        ("LogicalGraph", ([("a", "b")], []), TypeError,
         "argument 'variables': 'tuple' object cannot be converted to 'Variable'"),
        ("RydbergControlParameters", ([], [], [sim.Variable("a", "b")]), TypeError,
         "argument 'atom_positions': 'Variable' object cannot be converted to 'SpatialCoordinates'"),
        ("SubcircuitSampleCounts", (0, "a", {"1": -1}, 1), OverflowError, None),
        ("SurfaceCodePatch", (2**40,), MemoryError, None),
        ("NoSuchClass", (), ValueError, "vesko_core has no class named 'NoSuchClass' to restore"),
        (3, (), TypeError, "argument 'name': 'int' object cannot be converted to 'PyString'"),
    ],
)
def test_bad_state_is_refused(name, state, error, message):
    with pytest.raises(error) as caught:
        pickle.loads(pickle.dumps(Forged(name, state)))
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value).startswith(message)


def test_the_internal_error_class_resolves_and_pickles():
    assert InternalError is _vesko_core.InternalError
    assert InternalError.__bases__ == (BaseException,)
    with pytest.raises(InternalError) as caught:
        vesko_core.StackelbergSolver(0.9, 10, 0.1).solve([], [], [], [], 1.0)
    for protocol in range(2, 6):
        again = pickle.loads(pickle.dumps(caught.value, protocol))
        assert type(again) is InternalError
        assert again.args == ("index out of bounds: the len is 0 but the index is 0",)


def test_without_the_support_module_the_module_works_unpicklable():
    lines = run_python(
        """
        import pickle, sys
        sys.modules["_vesko_core"] = None  # makes its import fail
        import vesko_core
        patch = vesko_core.ecc.build_surface_code()
        print(repr(patch))
        try:
            pickle.dumps(patch)
        except TypeError:
            print("not picklable")
        try:
            vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)
        except Exception:
            print("caught by except Exception")
        except BaseException as error:
            print(type(error).__module__, type(error).__name__, type(error).__bases__ == (BaseException,), error)
        """
    ).decode().splitlines()
    assert lines == [
        "SurfaceCodePatch(distance=3, data_qubits=9)",
        "not picklable",
        "vesko_core InternalError True index out of bounds: the len is 1 but the index is 1",
    ]
