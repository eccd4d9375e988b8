"""What the tools and the tests share about the built modules: the host
package's stand-in, the internal-error class, and the surface read from the
built modules (their functions, classes, methods and attributes in registration
order). The modules beside it hold the rest of what both use: samples.py (one
instance of every class, a valid call and failing calls of every entry),
counterparts.py (the array module's functions against vesko_core's),
long_calls.py (calls that run for seconds).

The tools find this package beside them (tools/ is their own folder); the tests
put tools/ on sys.path in conftest.py. Nothing here imports the tests."""

import contextlib
import functools
import inspect
import io
import os
import sys
import types
from pathlib import Path

HOST_STANDIN = Path(__file__).resolve().parent.parent / "host_standin"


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
import vesko_core_arrays  # noqa: E402  (the companion module; it needs numpy, as the suite does)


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


# The extension modules whose surface the tests and tools cover. A companion
# module is covered by adding it here and its rows to the table of samples:
# its entries are keyed by its own name ("vesko_core_arrays.f"), those of
# vesko_core by their name below it ("qubo_energy_spectrum", "ecc.select_patches").
EXTENSION_MODULES = (vesko_core, vesko_core_arrays)


def modules(root=None):
    """(prefix, module) of the top module and each submodule, in registration
    order, of every extension module or of `root` alone."""
    found = []
    for top in EXTENSION_MODULES if root is None else (root,):
        base = "" if top is vesko_core else top.__name__
        found.append((base, top))
        found += [(qualified(base, name), getattr(top, name)) for name in top.__all__
                  if isinstance(getattr(top, name), types.ModuleType)]
    return found


def qualified(prefix, name):
    return f"{prefix}.{name}" if prefix else name


def functions(root=None):
    """{qualified name: function} of every module function, in registration order."""
    return {qualified(prefix, name): getattr(module, name) for prefix, module in modules(root)
            for name in module.__all__
            if callable(getattr(module, name)) and not isinstance(getattr(module, name), type)}


@functools.cache
def classes(root=None):
    """{class name: class} of every class, in registration order. Class names are
    the registry's keys: the classes all live in builtins, whatever module holds them."""
    return types.MappingProxyType({name: getattr(module, name) for _, module in modules(root)
                                   for name in module.__all__ if isinstance(getattr(module, name), type)})


def class_paths(root=None):
    """{class name: qualified name below its extension module}."""
    return {name: qualified(prefix, name) for prefix, module in modules(root) for name in module.__all__
            if isinstance(getattr(module, name), type)}


def functions_and_methods(root=None):
    """The qualified names of every module function and method, in registration
    order ("ecc.select_patches", "IsingSimulator.solve_exact",
    "vesko_core_arrays.qubo_energies"): the entries that run a kernel."""
    return [*functions(root), *(f"{name}.{method}" for name, cls in classes(root).items() for method in methods(cls))]


def constructors(root=None):
    """The names of the classes that have a constructor, in registration order."""
    return [name for name, cls in classes(root).items() if has_constructor(cls)]


def resolve_entry(key):
    """What an entry of the table of samples names: ("function", function),
    ("constructor", class), ("method", method descriptor) or ("attribute",
    (class name, attribute name))."""
    found = functions().get(key)
    if found is not None:
        return "function", found
    name, _, member = key.partition(".")
    cls = classes()[name]
    if not member:
        return "constructor", cls
    method = methods(cls).get(member)
    if method is not None:
        return "method", method
    return "attribute", (name, member)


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
