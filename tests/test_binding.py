"""Argument binding, conversion refusals, instances and the error paths shared by every entry."""

import collections
import re
import subprocess
import sys
import textwrap

import pytest
import surface
from surface.samples import sample_instances

import vesko_core
from vesko.exceptions import SizeViolation

spectrum = vesko_core.qubo_energy_spectrum
Counts = vesko_core.cutting.SubcircuitSampleCounts
Coefficient = vesko_core.cutting.SampleCoefficient


def raised(call):
    with pytest.raises(BaseException) as caught:
        call()
    return type(caught.value), str(caught.value)


@pytest.mark.parametrize(
    ("call", "expected"),
    [
        (lambda: spectrum(), (TypeError, "qubo_energy_spectrum() missing 2 required positional arguments: 'qubo' and 'n_vars'")),
        (lambda: spectrum([]), (TypeError, "qubo_energy_spectrum() missing 1 required positional argument: 'n_vars'")),
        (lambda: spectrum([], 2, 3), (TypeError, "qubo_energy_spectrum() takes 2 positional arguments but 3 were given")),
        (lambda: spectrum([], n_vars=2, qubo=[]), (TypeError, "qubo_energy_spectrum() got multiple values for argument 'qubo'")),
        (lambda: spectrum([], 2, k=1), (TypeError, "qubo_energy_spectrum() got an unexpected keyword argument 'k'")),
        # The first offending keyword decides, in call order.
        (lambda: spectrum(k=1, qubo=[], n_vars=2), (TypeError, "qubo_energy_spectrum() got an unexpected keyword argument 'k'")),
        (lambda: Counts(0, "a", {}), (TypeError, "SubcircuitSampleCounts.__new__() missing 1 required positional argument: 'shots'")),
        (lambda: Counts(), (TypeError, "SubcircuitSampleCounts.__new__() missing 4 required positional arguments: 'sample_index', 'subcircuit_label', 'counts', and 'shots'")),
        (lambda: Coefficient(1, 2.0, 3), (TypeError, "SampleCoefficient.__new__() takes 2 positional arguments but 3 were given")),
        (lambda: vesko_core.sim.QuditSimulator(1, 2, 3, 4), (TypeError, "QuditSimulator.__new__() takes 2 positional arguments but 4 were given")),
    ],
)
def test_binding_errors(call, expected):
    assert raised(call) == expected


def keyword_entries():
    """(callable, name in messages) for every entry that binds keywords: module
    functions, constructors and the methods that take parameters (bound to the
    sample instances), read from the module by tools/surface."""
    for name, function in surface.functions().items():
        yield function, f"{function.__name__}()"
    for name, cls in surface.classes().items():
        if surface.has_constructor(cls):
            yield cls, f"{name}.__new__()"
    samples = sample_instances()
    for name, cls in surface.classes().items():
        for method, descriptor in surface.methods(cls).items():
            if surface.parameters(descriptor):
                yield getattr(samples[name], method), f"{name}.{method}()"


KEYWORD_ENTRIES = list(keyword_entries())


@pytest.mark.parametrize(("entry", "name"), KEYWORD_ENTRIES, ids=[name for _, name in KEYWORD_ENTRIES])
@pytest.mark.parametrize("keyword", ["\ud800", "x\udcff", "a\0b", "qub\xf6", "\U0001f600"])
def test_unknown_keywords_that_utf8_cannot_encode_are_named_as_given(entry, name, keyword):
    # As a Python function does: a TypeError naming the keyword itself, never a
    # UnicodeEncodeError from trying to encode it.
    with pytest.raises(TypeError) as caught:
        entry(**{keyword: 1})
    assert type(caught.value) is TypeError
    assert str(caught.value) == f"{name} got an unexpected keyword argument '{keyword}'"


@pytest.mark.parametrize(
    ("keywords", "expected"),
    [
        ({"qubo": [], "\ud800": 1}, "qubo_energy_spectrum() got multiple values for argument 'qubo'"),
        ({"\ud800": 1, "qubo": []}, "qubo_energy_spectrum() got an unexpected keyword argument '\ud800'"),
        ({"qubo\0": [], "n_vars": 2}, "qubo_energy_spectrum() got an unexpected keyword argument 'qubo\x00'"),
    ],
)
def test_the_first_offending_keyword_decides_whatever_its_text(keywords, expected):
    assert raised(lambda: spectrum([], **keywords)) == (TypeError, expected)


def test_a_conversion_message_that_utf8_cannot_encode_is_kept_in_the_rewrap():
    class Surrogate:
        def __index__(self):
            raise TypeError("bad \ud800 index")

    assert raised(lambda: spectrum([], Surrogate())) == (TypeError, "argument 'n_vars': bad \ud800 index")


def test_keywords_and_positions_bind_alike():
    assert spectrum(qubo=[((0, 0), -1.0)], n_vars=1) == spectrum([((0, 0), -1.0)], 1)
    assert repr(Coefficient(coefficient=0.5, sample_index=2)) == "SampleCoefficient(sample_index=2, coefficient=0.5)"


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class RaisingIndex:
    def __index__(self):
        raise KeyError("from __index__")


class RaisingFloat:
    def __float__(self):
        raise ArithmeticError("from __float__")


@pytest.mark.parametrize(
    ("call", "expected"),
    [
        (lambda: spectrum([], 1.5), (TypeError, "argument 'n_vars': 'float' object cannot be interpreted as an integer")),
        (lambda: spectrum([], None), (TypeError, "argument 'n_vars': 'NoneType' object cannot be interpreted as an integer")),
        (lambda: spectrum([], -1), (OverflowError, "can't convert negative int to unsigned")),
        (lambda: spectrum([], 2**64), (OverflowError, "int too big to convert")),
        (lambda: spectrum([], RaisingIndex()), (KeyError, "'from __index__'")),
        (lambda: spectrum("ab", 2), (TypeError, "argument 'qubo': a str is not accepted where a sequence is expected")),
        (lambda: spectrum({}, 2), (TypeError, "argument 'qubo': 'dict' object cannot be converted to 'Sequence'")),
        (lambda: spectrum({1, 2}, 2), (TypeError, "argument 'qubo': 'set' object cannot be converted to 'Sequence'")),
        (lambda: spectrum((t for t in []), 2), (TypeError, "argument 'qubo': 'generator' object cannot be converted to 'Sequence'")),
        (lambda: spectrum(5, 2), (TypeError, "argument 'qubo': 'int' object cannot be converted to 'Sequence'")),
        (lambda: spectrum([[(0, 1), 1.0]], 2), (TypeError, "argument 'qubo': 'list' object cannot be converted to 'PyTuple'")),
        (lambda: spectrum([((0, 1, 2), 1.0)], 2), (ValueError, "expected tuple of length 2, but got tuple of length 3")),
        (lambda: spectrum([((0, 1), "w")], 2), (TypeError, "argument 'qubo': must be real number, not str")),
        (lambda: spectrum([((0, 1), 2**1024)], 2), (OverflowError, "int too large to convert to float")),
        (lambda: spectrum([((0, 1), RaisingFloat())], 2), (ArithmeticError, "from __float__")),
        (lambda: Counts(0, b"a", {}, 0), (TypeError, "argument 'subcircuit_label': 'bytes' object cannot be converted to 'PyString'")),
        (lambda: Counts(0, "\ud800", {}, 0), (UnicodeEncodeError, "'utf-8' codec can't encode character '\\ud800' in position 0: surrogates not allowed")),
        (lambda: Counts(0, "a", [("00", 1)], 0), (TypeError, "argument 'counts': 'list' object cannot be converted to 'PyDict'")),
        (lambda: Counts(0, "a", {1: 1}, 0), (TypeError, "argument 'counts': 'int' object cannot be converted to 'PyString'")),
        (lambda: Counts(0, "a", {"0": -1}, 0), (OverflowError, "can't convert negative int to unsigned")),
        (lambda: Counts(-1, "a", {}, 0), (OverflowError, "can't convert negative int to unsigned")),
    ],
)
def test_conversion_refusals(call, expected):
    assert raised(call) == expected


def test_type_error_rewrap_keeps_the_cause():
    class Broken:
        def __index__(self):
            try:
                raise LookupError("root")
            except LookupError as root:
                raise TypeError("inner") from root

    with pytest.raises(TypeError) as caught:
        spectrum([], Broken())
    assert str(caught.value) == "argument 'n_vars': inner"
    assert isinstance(caught.value.__cause__, LookupError)


def test_type_error_subclass_is_not_rewrapped():
    class MyTypeError(TypeError):
        pass

    class Broken:
        def __index__(self):
            raise MyTypeError("mine")

    with pytest.raises(MyTypeError, match="^mine$"):
        spectrum([], Broken())


@pytest.mark.parametrize(
    ("value", "expected"),
    [(True, 1), (Index(3), 3), (2**64 - 1, 2**64 - 1)],
)
def test_unsigned_integer_accepts_index_objects(value, expected):
    assert Coefficient(value, 0.0).sample_index == expected


@pytest.mark.parametrize(("value", "expected"), [(2, 2.0), (True, 1.0), (Index(7), 7.0), (-0.0, -0.0)])
def test_double_accepts_numbers(value, expected):
    assert Coefficient(0, value).coefficient.hex() == expected.hex()


Point = collections.namedtuple("Point", "ij w")


class Terms:
    """A user sequence read by iteration; its length is only a hint."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        if isinstance(self.length, Exception):
            raise self.length
        return self.length

    def __getitem__(self, index):
        return self.items[index]


@pytest.mark.parametrize("length", [10**15, 2**62, 0, 1, ValueError("no length")])
def test_sequence_length_is_only_a_hint(length):
    items = [((0, 0), -1.0), ((1, 1), 2.0), ((0, 1), 0.5)]
    assert spectrum(Terms(items, length), 2) == spectrum(items, 2)


def test_sequences_of_every_kind_are_read_by_iteration():
    items = [((0, 0), -1.0), ((1, 1), 2.0)]
    assert spectrum(tuple(items), 2) == spectrum(items, 2)
    assert spectrum([Point((0, 0), -1.0), Point((1, 1), 2.0)], 2) == spectrum(items, 2)
    counts = Counts(0, "a", {"0": 1}, 1)
    assert counts.counts == {"0": 1}


def test_an_iteration_error_propagates_unchanged():
    class Failing:
        def __len__(self):
            return 3

        def __getitem__(self, index):
            if index == 1:
                raise ZeroDivisionError("mid-way")
            return ((0, 0), 1.0)

    assert raised(lambda: spectrum(Failing(), 1)) == (ZeroDivisionError, "mid-way")


def test_a_dict_mutated_while_read_is_an_internal_error(capsys):
    counts = {"a": 1}

    class Growing:
        def __index__(self):
            counts["z"] = 2
            return 1

    counts["b"] = Growing()
    kind, message = raised(lambda: Counts(0, "x", counts, 1))
    assert kind.__name__ == "InternalError" and not issubclass(kind, Exception)
    assert message == "dictionary changed size during iteration"
    assert message in capsys.readouterr().err


def test_a_dict_key_replaced_while_read_is_an_internal_error(capsys):
    # Same size throughout: one visited key goes, a new one comes.
    counts = {"a": 1}

    class Replacing:
        def __index__(self):
            del counts["a"]
            counts["z"] = 2
            return 1

    counts["b"] = Replacing()
    kind, message = raised(lambda: Counts(0, "x", counts, 1))
    assert kind.__name__ == "InternalError"
    assert message == "dictionary keys changed during iteration"
    assert message in capsys.readouterr().err


def test_a_dict_value_replaced_while_read_is_accepted():
    counts = {"a": 1}

    class Rewriting:
        def __index__(self):
            counts["a"] = 7  # keys unchanged: the value already read stays
            return 3

    counts["b"] = Rewriting()
    assert Counts(0, "x", counts, 1).counts == {"a": 1, "b": 3}


def test_internal_error_escapes_except_exception():
    # The host package falls back to its reference on ordinary errors; a fault of
    # the native kernel must not be swallowed by that fallback.
    with pytest.raises(BaseException) as caught:
        try:
            spectrum([((0, 5), 1.0)], 2)
        except Exception:
            pytest.fail("caught by except Exception")
    assert type(caught.value).__bases__ == (BaseException,)
    assert type(caught.value).__qualname__ == "InternalError"


def test_the_fault_report_names_the_source_relative_to_the_tree(capsys):
    # No build directory of the machine that built the wheel leaks into it.
    with pytest.raises(BaseException):
        spectrum([((0, 5), 1.0)], 2)
    assert re.fullmatch(
        r"vesko_core: internal fault at src/sim/ising_backend\.cpp:[1-9][0-9]*: "
        r"index out of bounds: the len is 2 but the index is 5\n",
        capsys.readouterr().err,
    )


def test_size_violation_is_the_host_package_class():
    with pytest.raises(SizeViolation) as caught:
        spectrum([], 21)
    assert caught.value.args == ("SizeViolation: qubo_energy_spectrum requires n_vars <= 20",)


def run_python(code):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stdout.splitlines()


# Each case leaves `vesko.exceptions.SizeViolation` out of reach in its own way
# before the module is imported.
HOST_PACKAGE_MISSING = """
import sys
sys.path[:] = [p for p in sys.path if not p.endswith("host_standin")]
try:
    import vesko  # noqa: F401
except ImportError:
    pass
else:
    print("host package installed")
    sys.exit(0)
"""
EXCEPTIONS_WITHOUT_CLASS = """
import sys, types
sys.modules["vesko.exceptions"] = types.ModuleType("vesko.exceptions")
"""


@pytest.mark.parametrize(
    ("setup", "message", "cause"),
    [
        (HOST_PACKAGE_MISSING, "No module named 'vesko'", "ModuleNotFoundError"),
        (EXCEPTIONS_WITHOUT_CLASS, "module 'vesko.exceptions' has no attribute 'SizeViolation'", "AttributeError"),
    ],
    ids=["no-host-package", "no-class"],
)
def test_size_violation_unavailable_still_fails_cleanly(setup, message, cause):
    lines = run_python(
        setup
        + """
import vesko_core
for _ in range(2):  # a failed fetch is not stored: the second call tries again
    try:
        vesko_core.qubo_energy_spectrum([], 21)
    except ImportError as exc:
        print(type(exc).__name__, exc, type(exc.__cause__).__name__)
print(vesko_core.qubo_energy_spectrum([], 1))  # the process goes on
"""
    )
    if lines == ["host package installed"]:
        pytest.skip("the host package vesko is installed")
    failure = f"ImportError failed to import exception vesko.exceptions.SizeViolation: {message} {cause}"
    assert lines == [failure, failure, "([0], 0.0, [0.0])"]


def test_size_violation_class_is_fetched_once_and_kept():
    lines = run_python(
        """
        import vesko_core, vesko.exceptions
        First = vesko.exceptions.SizeViolation
        for _ in range(2):
            try:
                vesko_core.qubo_energy_spectrum([], 21)
            except First as exc:
                print("first", exc.args)
            vesko.exceptions.SizeViolation = int  # later changes are not seen
        """
    )
    assert lines == ["first ('SizeViolation: qubo_energy_spectrum requires n_vars <= 20',)"] * 2


def test_size_violation_that_is_no_exception_class():
    lines = run_python(
        """
        import vesko.exceptions
        vesko.exceptions.SizeViolation = int
        import vesko_core
        try:
            vesko_core.qubo_energy_spectrum([], 21)
        except TypeError as exc:
            print(exc)
        """
    )
    assert lines == ["exceptions must derive from BaseException"]


@pytest.mark.parametrize("cls", [cls for cls in surface.classes().values() if not surface.has_constructor(cls)],
                         ids=lambda cls: cls.__name__)
def test_classes_without_constructor(cls):
    for call in (lambda: cls(), lambda: cls(1, x=2)):
        assert raised(call) == (TypeError, f"No constructor defined for {cls.__name__}")


def test_read_only_attributes_and_no_instance_dict():
    record = Coefficient(1, 2.0)
    with pytest.raises(AttributeError):
        record.coefficient = 3.0
    with pytest.raises(AttributeError):
        del record.sample_index
    with pytest.raises(AttributeError):
        record.other = 1
    assert record.coefficient == 2.0


def test_reads_build_new_objects():
    record = Counts(0, "a", {"00": 1, "11": 2}, 3)
    first, second = record.counts, record.counts
    assert first == second and first is not second
    first["00"] = 99
    assert record.counts == {"00": 1, "11": 2}


def test_conversion_copies_the_arguments():
    counts = {"00": 1}
    record = Counts(0, "a", counts, 1)
    counts["00"] = 5
    counts["11"] = 7
    assert record.counts == {"00": 1}


def test_assignment_during_an_assignment_is_refused():
    sim = vesko_core.sim
    graph = sim.LogicalGraph([sim.Variable("a", "spin")], [])

    class Reentrant:
        def __len__(self):
            return 1

        def __getitem__(self, index):
            if index == 0:
                graph.interactions = []  # a second exclusive borrow of the same instance
                return sim.Variable("x", "spin")
            raise IndexError

    with pytest.raises(RuntimeError) as caught:
        graph.variables = Reentrant()
    assert str(caught.value) == "Already borrowed"
    assert [v.name for v in graph.variables] == ["a"]
    graph.variables = [sim.Variable("b", "spin")]  # the borrow was released
    assert [v.name for v in graph.variables] == ["b"]


def test_an_instance_argument_stays_borrowed_for_the_call():
    sim, analog = vesko_core.sim, vesko_core.analog
    graph = sim.LogicalGraph([sim.Variable("a", "spin")], [])
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)

    class Reassigning:
        """Read after `graph`: assigns to the graph that the call already holds."""

        def __len__(self):
            return 1

        def __getitem__(self, index):
            if index == 0:
                graph.variables = []
                return coords[0]
            raise IndexError

    with pytest.raises(RuntimeError) as caught:
        analog.NeutralAtomCompiler().generate_rydberg_controls(graph, Reassigning())
    assert str(caught.value) == "Already borrowed"
    assert [v.name for v in graph.variables] == ["a"]
    graph.variables = []  # released when the call ended
    assert graph.variables == []


def test_parameters_are_converted_in_order_and_the_first_failure_ends_the_call():
    looked_at = []

    class Spy:
        def __index__(self):
            looked_at.append("n_vars")
            return 21  # would be a size violation if it were ever reached

    assert raised(lambda: spectrum("ab", Spy())) == (
        TypeError, "argument 'qubo': a str is not accepted where a sequence is expected")
    assert raised(lambda: spectrum([((0, 1, 2), 1.0)], Spy())) == (
        ValueError, "expected tuple of length 2, but got tuple of length 3")
    assert looked_at == []
    with pytest.raises(SizeViolation):
        spectrum([((0, 0), 1.0)], Spy())
    assert looked_at == ["n_vars"]


@pytest.mark.parametrize(
    ("call", "what"),
    [
        # Sizes whose product overflows and a size past the memory available (the
        # photonic encoding's own check is pinned in test_analog.py).
        (lambda: vesko_core.ecc.build_surface_code(2**40), "the surface code patch"),
        (lambda: vesko_core.stoer_wagner_bisect([], 2**40), "the weight matrix"),
        (lambda: vesko_core.qubo_criticality([], 2**62), "the criticality of 4611686018427387904 variables"),
    ],
)
def test_every_memory_error_is_worded_alike(call, what):
    with pytest.raises(MemoryError) as caught:
        call()
    assert str(caught.value) == f"cannot allocate {what}: it needs more memory than is available to the process"
