"""Support module of vesko_core: pickling and copying of its instances and of
those of its companion module vesko_core_arrays, and the class of its
internal-error exception, under names that resolve in any process.

The classes of both modules live in ``builtins``, where pickle cannot look them
up. When either module is imported it hands this module a native state getter
and restorer and its classes; a copyreg reducer is registered for each class,
so ``pickle``, ``copy.copy`` and ``copy.deepcopy`` work without any method on
the classes. A pickle names ``_vesko_core._restore`` (with the module's name
after the state for a class of vesko_core_arrays), which imports that module
itself, so it loads in a fresh process with nothing imported beforehand. Each
module keeps its own getter and restorer here, so neither replaces the other's.

This module must not import vesko_core at import time: vesko_core imports it
while it initialises.
"""

import copyreg

__all__ = ["InternalError"]


class InternalError(BaseException):
    """An internal fault of a native kernel of vesko_core (a broken invariant or
    an index out of range), raised with the fault's message.

    It derives directly from BaseException, so that ``except Exception`` (a
    fallback to a pure-Python reference, say) never swallows it. Worker pools
    that forward only Exception subclasses (multiprocessing.Pool, Dask) need a
    task wrapper that turns it into an ordinary error (the sweeps guide of the
    documentation gives one).
    """


# The modules whose classes are restored here: a pickle may name only these.
_MODULES = ("vesko_core", "vesko_core_arrays")

# By module name, its native (state getter, restorer), set by its initialisation.
_connected = {}
# By class, the name of the module it belongs to.
_module_of = {}
# vesko_core's restorer, once connected.
_native_restore = None


def _connect(state, restore, classes, module="vesko_core"):
    """Called once by each module's initialisation."""
    global _native_restore
    _connected[module] = (state, restore)
    if module == "vesko_core":
        _native_restore = restore
    for cls in classes:
        _module_of[cls] = module
        copyreg.pickle(cls, _reduce)


def _state(instance):
    """The class name of an instance of either module and the tuple of values it is rebuilt from."""
    module = _module_of.get(type(instance), "vesko_core")
    if module not in _connected:
        raise TypeError(f"'{type(instance).__qualname__}' object cannot be converted to '{module} instance'")
    return _connected[module][0](instance)


def _reduce(instance):
    module = _module_of[type(instance)]
    name, state = _state(instance)
    # vesko_core's pickles keep the form they always had.
    return _restore, (name, state) if module == "vesko_core" else (name, state, module)


def _restore(name, state, module="vesko_core"):
    """Rebuilds an instance of the class ``name`` of ``module`` from its state."""
    if module not in _MODULES:
        raise ValueError(f"no module {module!r} restores instances here")
    if module not in _connected:
        __import__(module)  # its initialisation connects this module
        if module not in _connected:
            raise ImportError(f"{module} is imported but its pickling support is not connected")
    return _connected[module][1](name, state)
