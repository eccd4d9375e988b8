"""Helpers shared by the tests, the fuzzer (tools/fuzz/) and the leak check
(tools/leak_check.py): the host package's stand-in, the internal-error class,
the module's surface read from the built module, one sample instance of every
class, snapshots of what an instance reads back, bit-exact comparison of floats
and seeded random values that include the awkward doubles (signed zeros, NaN,
infinities, halves).

The tools import this file by putting tests/ on sys.path; it imports nothing
else from tests/."""

import contextlib
import functools
import inspect
import io
import math
import os
import sys
import types
from pathlib import Path

HOST_STANDIN = Path(__file__).resolve().parent / "host_standin"


def use_host_standin():
    """Supplies the host package's `vesko.exceptions` from the test-only stand-in
    when the real package is not installed (the module imports it for
    SizeViolation). Child interpreters started afterwards see the same stand-in."""
    try:
        import vesko.exceptions  # noqa: F401  the host package, when installed
    except ImportError:
        sys.modules.pop("vesko", None)
        sys.path.insert(0, str(HOST_STANDIN))
        os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [str(HOST_STANDIN), os.environ.get("PYTHONPATH")]))
        import vesko.exceptions  # noqa: F401,F811
    return sys.modules["vesko.exceptions"]


import vesko_core  # noqa: E402  (after the stand-in's definition, which needs nothing of it)


def _internal_error_class():
    """The class the module raises for an internal fault: the support module's,
    which the module fetches on its first fault. Without a support module the
    module makes its own, taken here from a real fault whose report (written to
    sys.stderr before the exception is raised) is kept out of the output."""
    try:
        import _vesko_core
        return _vesko_core.InternalError
    except (ImportError, AttributeError):
        pass
    with contextlib.redirect_stderr(io.StringIO()):
        try:
            vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)
        except BaseException as error:  # noqa: BLE001 - the class is what we want
            return type(error)
    raise AssertionError("an out-of-range term must raise the internal-error exception")


def __getattr__(name):
    # Looked up on first use only: without a support module that means a fault,
    # and the allocation-failure sweep, which imports this file for the surface,
    # tests the module's first fetch of the class itself.
    if name == "InternalError":
        globals()["InternalError"] = found = _internal_error_class()
        return found
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def support_module():
    """The pure-Python support module that pickling goes through, when this build
    has it and it is connected (the import of vesko_core connects it)."""
    try:
        import _vesko_core
    except ImportError:
        return None
    return _vesko_core if getattr(_vesko_core, "_native_restore", None) else None


# ---------------------------------------------------------------------------
# The module's surface, read from the built module


def modules():
    """(prefix, module) of the top module ("") and each submodule, in registration order."""
    found = [("", vesko_core)]
    found += [(name, getattr(vesko_core, name)) for name in vesko_core.__all__
              if isinstance(getattr(vesko_core, name), types.ModuleType)]
    return found


def qualified(prefix, name):
    return f"{prefix}.{name}" if prefix else name


def functions():
    """{qualified name: function} of every module function, in registration order."""
    return {qualified(prefix, name): getattr(module, name) for prefix, module in modules() for name in module.__all__
            if callable(getattr(module, name)) and not isinstance(getattr(module, name), type)}


@functools.cache
def classes():
    """{class name: class} of every class, in registration order. Class names are
    the registry's keys: the classes all live in builtins, whatever module holds them."""
    return types.MappingProxyType({name: getattr(module, name) for _, module in modules() for name in module.__all__
                                   if isinstance(getattr(module, name), type)})


def class_paths():
    """{class name: qualified name below vesko_core}."""
    return {name: qualified(prefix, name) for prefix, module in modules() for name in module.__all__
            if isinstance(getattr(module, name), type)}


def parameters(callable_):
    """[(name, required)] from the text signature, without self."""
    signature = inspect.signature(callable_)
    return [(p.name, p.default is inspect.Parameter.empty) for p in signature.parameters.values()
            if p.name != "self"]


def has_constructor(cls):
    return cls.__text_signature__ is not None


def attributes(cls):
    """Attribute names in the order the class defines them."""
    return [name for name, member in vars(cls).items()
            if isinstance(member, types.GetSetDescriptorType) and not name.startswith("__")]


def methods(cls):
    """{name: method descriptor} of the public methods, in the order the class defines them."""
    return {name: member for name, member in vars(cls).items()
            if isinstance(member, types.MethodDescriptorType) and not name.startswith("_")}


def writable_attributes(cls, instance):
    """The attributes that accept a write of their own value on `instance`."""
    found = []
    for name in attributes(cls):
        try:
            setattr(instance, name, getattr(instance, name))
        except AttributeError:
            continue
        found.append(name)
    return found


def missing(kind, declared, expected):
    """Fails on a gap between what a tool declares and what the module has."""
    absent = [name for name in expected if name not in declared]
    stale = [name for name in declared if name not in expected]
    problems = []
    if absent:
        problems.append(f"no {kind} for: " + ", ".join(absent))
    if stale:
        problems.append(f"{kind} for what the module does not have: " + ", ".join(stale))
    if problems:
        raise SystemExit("the module's surface and this tool disagree; " + "; ".join(problems))


# ---------------------------------------------------------------------------
# Sample instances and snapshots


def sample_instances():
    """One instance of each class, with awkward values where a field can hold
    them (NaN, signed zero, 2**64 - 1, escapes, empty and ragged lists). Classes
    that no function makes are restored the way an unpickler makes them, so they
    need the support module."""
    from vesko_core import analog, cutting, ecc, sim

    nan, inf = math.nan, math.inf
    solver = vesko_core.StackelbergSolver(0.9, 2**64 - 1, -0.0)
    _, score = vesko_core.StackelbergSolver(0.9, 10, 0.1).solve(
        [0.8, 0.6, 0.9], [-10.0, -10.0, -12.0], [-8.0, -9.5, -7.0], [0.1, 0.3, 0.0], 2.0
    )
    variables = [sim.Variable("a", "spin"), sim.Variable("ä\0\"", ""), sim.Variable("a", "dup")]
    interactions = [sim.Interaction("a", "ä\0\"", nan), sim.Interaction("a", "a", -0.0)]
    graph = sim.LogicalGraph(variables, interactions)
    coords = analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)
    samples = {
        "StackelbergSolver": solver,
        "EquilibriumScore": score,
        "IsingSimulator": sim.IsingSimulator(),
        "LogicalGraph": graph,
        "Variable": variables[1],
        "Interaction": interactions[0],
        "QuditSimulator": sim.QuditSimulator(7, 3),
        "RydbergControlParameters": analog.RydbergControlParameters([1.0, 0.5], [nan], coords),
        "SpatialCoordinates": coords[2],
        "NeutralAtomCompiler": analog.NeutralAtomCompiler(),
        "PhotonicGBSParameters": analog.PhotonicGBSParameters([[1.0], [], [inf, -0.0]], [0.25]),
        "PhotonicCompiler": analog.PhotonicCompiler(),
        "SurfaceCodePatch": ecc.build_surface_code(4),
        "PatchAssignment": ecc.select_patches([(4, 9.0), (1, 5.0)], 20, 3)[1],
        "SubcircuitSampleCounts": cutting.SubcircuitSampleCounts(2**64 - 1, 'q"\n', {"01": 3, "11": 2**64 - 1}, 0),
        "SampleCoefficient": cutting.SampleCoefficient(3, -0.0),
    }
    support = support_module()
    if support:
        field = support._restore("ContinuousFieldIR", ([],))
        field.data = [1.5, nan, -inf, 5e-324]
        delta = support._restore("HardwareDeltaModel", ([],))
        delta.calibration_data = [-0.0, 1e300]
        samples.update(ContinuousFieldIR=field, HardwareDeltaModel=delta)
    return samples


def snapshot(value):
    """Everything observable of a value, as plain comparable data: for an
    instance of the module its class, every attribute in definition order and,
    where pickling is supported, its state (so fields without an attribute count
    too); floats bit for bit, NaN equal to NaN."""
    if isinstance(value, float):
        return "nan" if math.isnan(value) else value.hex()
    if isinstance(value, (list, tuple)):
        return tuple(snapshot(item) for item in value)
    if isinstance(value, dict):
        return tuple(sorted((str(key), snapshot(item)) for key, item in value.items()))
    cls = type(value)
    if cls.__module__ == "builtins" and classes().get(cls.__name__) is cls:
        support = support_module()
        state = snapshot(support._state(value)) if support else None
        return (cls.__name__, tuple((name, snapshot(getattr(value, name))) for name in attributes(cls)), state)
    return value


# ---------------------------------------------------------------------------
# Floats


def float_bits(x):
    """A value that compares equal only for identical doubles (NaN equal to NaN)."""
    return "nan" if math.isnan(x) else float.hex(x)


def same_floats(a, b):
    return len(a) == len(b) and all(float_bits(x) == float_bits(y) for x, y in zip(a, b))


AWKWARD = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.1, 0.2, 0.3, 1e16, -1e16, 1e-300, 3.0, 2.5]


def random_weight(rng, special=0.0):
    """Mostly ordinary floats; with probability `special` an inf or NaN."""
    r = rng.random()
    if r < special:
        return rng.choice([math.inf, -math.inf, math.nan])
    if r < 0.3:
        return rng.choice(AWKWARD)
    return rng.uniform(-10, 10)
