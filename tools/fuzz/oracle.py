"""The oracle: which exceptions the contract allows a call to raise, how a call
of the array module must agree with the same call of vesko_core, and the checks
every instance must pass after a case."""

import re

from surface.counterparts import array_result_differences, counterpart_message
from surface.samples import snapshot

from .hostile import HostileError, LenError, SignalError
from .tables import ATTRIBUTES, InternalError, SizeViolation

ALLOWED_INTERNAL = re.compile(
    r"index out of bounds: the len is \d+ but the index is \d+$"
    r"|comparison between unordered values"
    r"|dictionary (changed size|keys changed) during iteration$"
    # The minimum cut's own fault for NaN or -inf connection weights.
    r"|a candidate remains while n_in_a < active_count$")
BORROW_MESSAGES = ("Already borrowed", "Already mutably borrowed")


def violation_of(error):
    """None when the contract allows `error`, else a description."""
    kind = type(error)
    if kind is LenError:
        return "a failing __len__ ended the call (the length is only a hint)"
    if kind in (TypeError, OverflowError, ValueError, UnicodeEncodeError, MemoryError, HostileError, SignalError):
        return None
    if kind is SizeViolation:
        message = error.args[0] if len(error.args) == 1 else None
        if isinstance(message, str) and message.startswith("SizeViolation: "):
            return None
        return f"malformed SizeViolation {error.args!r}"
    if kind is RuntimeError and str(error) in BORROW_MESSAGES:
        return None
    if InternalError is not None and kind is InternalError:
        if len(error.args) == 1 and isinstance(error.args[0], str) and ALLOWED_INTERNAL.match(error.args[0]):
            return None
        return f"unexpected internal fault {error.args!r}"
    return f"{kind.__qualname__}: {error}"


def describe(ok, value):
    return "returned" if ok else f"raised {type(value).__qualname__}: {value}"


def array_violations(name, outcome, counterpart_outcome):
    """How a call of the array module's function `name` broke its contract with
    the same call of its vesko_core counterpart, each outcome (ok, result or
    error): a result must equal numpy.array of the counterpart's bit for bit, and
    a failure must be the counterpart's (the same class, and the same message
    once a message naming the counterpart names `name`)."""
    (ok, value), (core_ok, core_value) = outcome, counterpart_outcome
    if ok and core_ok:
        return [f"the result differs from numpy.array of vesko_core's: {difference}"
                for difference in array_result_differences(name, value, core_value)]
    if ok != core_ok:
        return [f"the call {describe(ok, value)}, the vesko_core counterpart {describe(core_ok, core_value)}"]
    expected = counterpart_message(name, str(core_value))
    if (type(value), str(value)) != (type(core_value), expected):
        return [f"the call {describe(ok, value)}, the vesko_core counterpart "
                f"{describe(core_ok, core_value)} (as this function words it: {expected})"]
    if type(value.__cause__) is not type(core_value.__cause__):
        return [f"the failure's cause is {type(value.__cause__).__qualname__}, the vesko_core counterpart's "
                f"{type(core_value.__cause__).__qualname__}"]
    return []


def check_instances(world, before):
    """Every instance reads back, unchanged unless a setter succeeded on it, and
    accepts a write of each writable attribute."""
    for obj in world.instances():
        cls = type(obj).__name__
        ok, now = world.checked(f"read back {cls}", lambda: snapshot(obj))
        if not ok:
            world.violations.append(f"{cls} unreadable after the call: {now!r}")
            continue
        if id(obj) in before and id(obj) not in world.dirty and now != before[id(obj)]:
            world.violations.append(f"{cls} changed without a successful setter: {before[id(obj)]!r} -> {now!r}")
        for name, kind in ATTRIBUTES[cls]:
            if kind is None:
                continue
            ok, error = world.checked(f"rewrite {cls}.{name}", lambda: setattr(obj, name, getattr(obj, name)))
            if not ok:
                world.violations.append(f"{cls}.{name} cannot be written after the call: {error!r}")
        if not ATTRIBUTES[cls]:
            world.checked(f"repr of {cls}", lambda: repr(obj))

