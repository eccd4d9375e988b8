"""Hostile values: objects that lie about their length, raise or run a
callback part way through a conversion, subclasses of the built-in types, and
the awkward numbers and texts."""

import math

class HostileError(Exception):
    """Raised on purpose by a hostile argument; may end the call."""


class SignalError(HostileError):
    """Raised by the signal handler of an interrupted call: it may arrive just after
    an assignment has completed, so the assignment may or may not have happened."""


class LenError(Exception):
    """Raised by a lying __len__: the length is only a hint, so it must never end the call."""



HUGE = (2**44, 2**53 + 1, 2**62, 2**63, 2**64 - 1)
MID = (1000, 65535, 2**31, 10**9)
SPECIAL_FLOATS = (math.nan, -math.nan, math.inf, -math.inf, -0.0, 0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                  1.7976931348623157e308, -1.7976931348623157e308, 0.5, 2.5, 1e16, 0.1)
TEXTS = ("", "a", "x0", "é", "e\u0301", "\0", "a\0b", "\"\\\n\t", "🙂", "\u2028", "名字", "\U0010ffff")
SURROGATES = ("\ud800", "a\udc00", "\udfff\ud800", "x\ud83d")


class Index:
    """An integer-like object; __index__ may run an action first."""

    def __init__(self, world, value, action=None):
        self.world, self.value, self.action = world, value, action

    def __index__(self):
        self.world.run(self.action)
        return self.value

    def __repr__(self):
        return f"Index({self.value!r}, {self.action})"


class FloatLike:
    """A float-like object; __float__ may run an action first, and may return a non-float."""

    def __init__(self, world, value, action=None):
        self.world, self.value, self.action = world, value, action

    def __float__(self):
        self.world.run(self.action)
        return self.value

    def __repr__(self):
        return f"FloatLike({self.value!r}, {self.action})"


class UserSeq:
    """A user sequence: its length may lie or fail, its iteration may run an
    action or raise part way, and may yield more or fewer items than it reports."""

    def __init__(self, world, items, lie, act_at, action, raise_at):
        self.world, self.items, self.lie = world, items, lie
        self.act_at, self.action, self.raise_at = act_at, action, raise_at

    def __len__(self):
        if self.lie == "raise":
            raise LenError("__len__ failed")
        return {"true": len(self.items), "huge": 2**62, "over": 2**70, "negative": -1, "zero": 0,
                "more": len(self.items) + 1000}[self.lie]

    def __getitem__(self, index):
        return self.items[index]

    def __iter__(self):
        for position, item in enumerate(self.items):
            if position == self.act_at:
                self.world.run(self.action)
            if position == self.raise_at:
                raise HostileError("__iter__ failed")
            yield item

    def __repr__(self):
        return f"UserSeq({self.items!r}, len={self.lie}, act_at={self.act_at} {self.action}, raise_at={self.raise_at})"


class ListSub(list):
    """A list subclass with a lying length."""

    def __len__(self):
        return 2**40


class TupleSub(tuple):
    pass


class HashStr(str):
    """A str key whose hashing and comparison run an action (and may raise)."""

    world = None
    action = None

    def __hash__(self):
        if self.world:
            self.world.run(self.action)
        return str.__hash__(self)

    def __eq__(self, other):
        if self.world:
            self.world.run(self.action)
        return str.__eq__(self, other)


def hash_str(world, text, action):
    key = HashStr(text)
    key.world, key.action = world, action
    return key


class StrSub(str):
    pass


class DictSub(dict):
    pass

