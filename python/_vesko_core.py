"""Support module of vesko_core: pickling and copying of its instances, and the
class of its internal-error exception, under names that resolve in any process.

The classes of vesko_core live in ``builtins``, where pickle cannot look them
up. When vesko_core is imported it hands this module a native state getter and
restorer and its classes; a copyreg reducer is registered for each class, so
``pickle``, ``copy.copy`` and ``copy.deepcopy`` work without any method on the
classes. A pickle names ``_vesko_core._restore``, which imports vesko_core
itself, so it loads in a fresh process with nothing imported beforehand.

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


# The native state getter and restorer, set by vesko_core's initialisation.
_state = None
_native_restore = None


def _connect(state, restore, classes):
    """Called once by vesko_core's initialisation."""
    global _state, _native_restore
    _state = state
    _native_restore = restore
    for cls in classes:
        copyreg.pickle(cls, _reduce)


def _reduce(instance):
    return _restore, _state(instance)


def _restore(name, state):
    """Rebuilds an instance of the vesko_core class ``name`` from its state."""
    if _native_restore is None:
        import vesko_core  # noqa: F401 - its initialisation connects this module

        if _native_restore is None:
            raise ImportError("vesko_core is imported but its pickling support is not connected")
    return _native_restore(name, state)
