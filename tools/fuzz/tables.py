"""What the fuzzer calls, read from the built modules: every function, constructor,
method and writable attribute with its parameters in text-signature order, and the
state tuple each class pickles to, each with its kind from kinds.py (the only part
written by hand); and for each function of the array module, the vesko_core
function whose result it must equal. An entry of the modules without a kind, or a
kind for something they do not have, stops the fuzzer when this module is imported."""

import surface
from surface import InternalError, counterparts, samples, support_module, use_host_standin

SizeViolation = use_host_standin().SizeViolation

import vesko_core  # noqa: E402,F401  (after the stand-in)

from .kinds import ATTRIBUTE_KINDS, F64, LABEL, PARAMETER_KINDS, STATE_KINDS, TEXT, gaps, tup  # noqa: E402

_gaps = gaps()
if _gaps:
    raise SystemExit("the fuzzer's kinds and the module disagree: " + "; ".join(_gaps))

# ---------------------------------------------------------------------------
# Derived from the module


FUNCTION_OBJECTS = surface.functions()
ARRAY_PREFIX = "vesko_core_arrays."


def resolve(path):
    """The function of a qualified name ("ecc.select_patches", "vesko_core_arrays.qubo_energies")."""
    return FUNCTION_OBJECTS[path]


def counterpart(path):
    """(name, function) of vesko_core whose result the array module's function
    `path` gives as numpy arrays, or None for a function of vesko_core."""
    if not path.startswith(ARRAY_PREFIX):
        return None
    name = counterparts.ARRAY_COUNTERPARTS[path[len(ARRAY_PREFIX):]]
    return name, resolve(name)


def params_of(key, callable_):
    """[(name, kind)] in signature order, and the number of required parameters."""
    params = surface.parameters(callable_)
    return [(name, PARAMETER_KINDS[key][name]) for name, _ in params], sum(required for _, required in params)


SUPPORT = support_module()
CLASSES = surface.classes()
SAMPLES = samples.sample_instances()

# (qualified name, [(parameter, kind)], required count)
FUNCTIONS = [(path, *params_of(path, fn)) for path, fn in FUNCTION_OBJECTS.items()]
# Constructor parameters; None marks a class without constructor (called with random arguments).
CONSTRUCTORS = {name: params_of(name, cls)[0] if surface.has_constructor(cls) else None
                for name, cls in CLASSES.items()}
METHODS = [(name, method, params_of(f"{name}.{method}", descriptor)[0])
           for name, cls in CLASSES.items() for method, descriptor in surface.methods(cls).items()]

# Attributes per class: [(name, kind or None when read-only)], in definition order.
# Writability is tried on the sample instance; a class without one (no function
# makes it and this build cannot unpickle) has no instances to write to either.
ATTRIBUTES = {}
for _name, _cls in CLASSES.items():
    _writable = surface.writable_attributes(_cls, SAMPLES[_name]) if _name in SAMPLES else []
    ATTRIBUTES[_name] = [(attr, ATTRIBUTE_KINDS[f"{_name}.{attr}"] if attr in _writable else None)
                         for attr in surface.attributes(_cls)]
SETTERS = [(cls, name, kind) for cls, attrs in ATTRIBUTES.items() for name, kind in attrs
           if kind is not None and cls in SAMPLES]

STATES = {name: tup(*(kind for _, kind in params)) if params is not None else STATE_KINDS[name]
          for name, params in CONSTRUCTORS.items()}

__all__ = ["InternalError", "SizeViolation", "vesko_core"]
