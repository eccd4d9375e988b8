"""The generator: a pool of live instances for each case, argument trees built
from the parameter kinds with hostile values and callbacks mixed in, and the
one call of a case."""

import collections
import copy
import gc
import math
import pickle
import random

from surface.samples import sample_instances, snapshot

from .hostile import (HUGE, MID, SPECIAL_FLOATS, SURROGATES, TEXTS, DictSub, FloatLike, HostileError, Index,
                     ListSub, SignalError, StrSub, TupleSub, UserSeq, hash_str)
from .oracle import violation_of
from .tables import (ATTRIBUTES, CLASSES, CONSTRUCTORS, F64, FUNCTIONS, LABEL, METHODS, SETTERS,
                     STATES, SUPPORT, TEXT, counterpart, resolve, vesko_core)


class World:
    def __init__(self, rng):
        self.rng = rng
        self.pool = {}
        self.dirty = set()  # ids of instances on which a setter succeeded
        self.used = []  # instances placed into the call's arguments
        self.lists = []
        self.dicts = []
        self.violations = []
        self.plain = False  # while True, generated values carry no callbacks
        self.n = rng.randint(0, 12)  # the case's size: sizes and indices mostly agree with it
        self.strict = False  # when True, valid values stay within every kernel's domain
        self.build_pool()

    # -- live instances -----------------------------------------------------
    def add(self, obj):
        self.pool.setdefault(type(obj).__name__, []).append(obj)
        return obj

    def build_pool(self):
        rng, v = self.rng, vesko_core
        names = ["a", "b", "c", "é", "a\0"]
        variables = [self.add(v.sim.Variable(rng.choice(names), "binary")) for _ in range(3)]
        interactions = [self.add(v.sim.Interaction(rng.choice(names), rng.choice(names), rng.uniform(-2, 2)))
                        for _ in range(3)]
        graphs = [self.add(v.sim.LogicalGraph(variables[: rng.randint(0, 3)], interactions[: rng.randint(0, 3)]))
                  for _ in range(2)]
        self.add(v.sim.IsingSimulator())
        self.add(v.sim.QuditSimulator(rng.randint(0, 4), rng.randint(0, 6)))
        solver = self.add(v.StackelbergSolver(0.9, rng.randint(0, 20), 0.1))
        self.add(solver.solve([0.8, 0.9], [-1.0, -2.0], [0.0, -1.0], [0.0, 0.1], 1.0)[1])
        compiler = self.add(v.analog.NeutralAtomCompiler())
        coords = compiler.map_to_spatial_geometry(v.sim.LogicalGraph(variables[: rng.randint(1, 3)], []))
        for c in coords:
            self.add(c)
        self.add(compiler.generate_rydberg_controls(graphs[0], coords))
        photonic = self.add(v.analog.PhotonicCompiler())
        self.add(photonic.build_arrazola_bromley_encoding(graphs[1]))
        self.add(v.analog.PhotonicGBSParameters([[0.0, 1.0], [1.0, 0.0]], [0.0, -0.0]))
        self.add(v.ecc.build_surface_code(rng.randint(0, 5)))
        for assignment in v.ecc.select_patches([(0, 2.0), (1, 1.0), (5, 0.5)], rng.randint(0, 40), 3):
            self.add(assignment)
        support = SUPPORT
        if support:
            self.add(support._restore("ContinuousFieldIR", ([0.5, -0.0, math.nan],)))
            self.add(support._restore("HardwareDeltaModel", ([],)))
        for k in range(4):  # one record for each of samples 0 and 1 and labels "a" and "b"
            self.add(v.cutting.SubcircuitSampleCounts(k // 2, "ab"[k % 2], {"01": 3, "11": 1, "": 2}, rng.choice([6, 6, 0])))
            self.add(v.cutting.SampleCoefficient(k % 2, rng.choice([0.5, -1.0, math.nan])))
        # The sample of every class from the table the tests and tools share,
        # with its awkward values (NaN, signed zero, 2**64 - 1, escapes).
        for obj in sample_instances().values():
            self.add(obj)

    def instances(self):
        return [obj for objs in self.pool.values() for obj in objs]

    def any_instance(self, prefer_used=True):
        if prefer_used and self.used and self.rng.random() < 0.7:
            return self.rng.choice(self.used)
        return self.rng.choice(self.instances())

    def snapshots(self):
        return {id(obj): snapshot(obj) for obj in self.instances()}

    # -- calls into the module, checked -------------------------------------
    def checked(self, what, call):
        """Runs a module call; returns (ok, value or error). Records violations."""
        try:
            return True, call()
        except BaseException as error:  # noqa: BLE001 - the oracle judges every exception
            problem = violation_of(error)
            if problem:
                self.violations.append(f"{what}: {problem}")
            return False, error

    # -- actions run by hostile callbacks ------------------------------------
    def new_action(self):
        return self.rng.choice(("raise", "read", "read", "write", "write", "delete", "call", "repr",
                                "clear_list", "grow_list", "change_dict", "gc", "nothing"))

    def run(self, action):
        """Runs a callback's action. The action's own Python code (a dict popped
        twice, say) may fail too; that is the hostile object's exception."""
        if action is None or self.plain:
            return
        try:
            self.act(action)
        except HostileError:
            raise
        except Exception as error:  # noqa: BLE001 - any failure of the callback itself
            raise HostileError(f"the callback failed: {error!r}") from error

    def act(self, action):
        rng = self.rng
        outcome = (True, None)
        if action == "raise":
            raise HostileError("raised by a hostile callback")
        if action in ("read", "repr"):
            obj = self.any_instance()
            attrs = ATTRIBUTES[type(obj).__name__]
            if action == "repr" or not attrs:
                outcome = self.checked(f"repr of {type(obj).__name__} in a callback", lambda: repr(obj))
            else:
                name = rng.choice(attrs)[0]
                outcome = self.checked(f"read of {type(obj).__name__}.{name} in a callback",
                                       lambda: getattr(obj, name))
        elif action in ("write", "delete"):
            candidates = [o for o in self.used if any(k for _, k in ATTRIBUTES[type(o).__name__])]
            if not candidates or rng.random() < 0.3:
                candidates = [o for o in self.instances() if any(k for _, k in ATTRIBUTES[type(o).__name__])]
            obj = rng.choice(candidates)
            name, kind = rng.choice([a for a in ATTRIBUTES[type(obj).__name__] if a[1] is not None])
            if action == "delete":
                try:
                    delattr(obj, name)
                except AttributeError as error:
                    if str(error) != "can't delete attribute":
                        self.violations.append(f"del {type(obj).__name__}.{name}: {error}")
                    outcome = (False, error)
                except BaseException as error:  # noqa: BLE001 - the oracle judges it
                    self.violations.append(f"del {type(obj).__name__}.{name} raised {error!r}")
                    outcome = (False, error)
                else:
                    self.violations.append(f"del {type(obj).__name__}.{name} succeeded")
            else:
                self.plain = True
                try:
                    value = self.valid(kind)
                finally:
                    self.plain = False
                # Marked before the write: a raising signal handler can run between
                # a write's success and any line after it, so the mark is taken back
                # only for a write that surely failed.
                was_dirty = id(obj) in self.dirty
                self.dirty.add(id(obj))
                outcome = self.checked(f"write of {type(obj).__name__}.{name} in a callback",
                                       lambda: setattr(obj, name, value))
                if not outcome[0] and not isinstance(outcome[1], SignalError) and not was_dirty:
                    self.dirty.discard(id(obj))
        elif action == "call":
            obj = self.any_instance()
            cls = type(obj).__name__
            graphs = self.pool["LogicalGraph"]
            calls = {
                "IsingSimulator": lambda: obj.solve_exact(rng.choice(graphs)),
                "NeutralAtomCompiler": lambda: obj.map_to_spatial_geometry(rng.choice(graphs)),
                "PhotonicCompiler": lambda: obj.build_arrazola_bromley_encoding(rng.choice(graphs)),
                "QuditSimulator": lambda: obj.simulate(),
                "LogicalGraph": lambda: self.pool["IsingSimulator"][0].solve_exact(obj),
            }
            call = calls.get(cls, lambda: repr(obj))
            outcome = self.checked(f"call on {cls} in a callback", call)
        elif action == "clear_list" and self.lists:
            target = rng.choice(self.lists)[0]
            rng.choice((target.clear, target.pop if target else target.clear, lambda: target.insert(0, None)))()
        elif action == "grow_list" and self.lists:
            # Plain items only: an item that grows its own list again would never end.
            target, kind = rng.choice(self.lists)
            self.plain = True
            try:
                target.extend(self.valid(kind) for _ in range(rng.randint(1, 3)))
            finally:
                self.plain = False
        elif action == "change_dict" and self.dicts:
            target = rng.choice(self.dicts)
            choice = rng.random()
            if target and choice < 0.4:
                target.pop(next(iter(target)))
            elif target and choice < 0.7:
                key = next(iter(target))
                value = target.pop(key)
                target[key + "'"] = value
            else:
                target["new" + str(len(target))] = 1
        elif action == "gc":
            gc.collect()
        ok, error = outcome
        if not ok and rng.random() < 0.5:
            raise HostileError("a callback's call failed") from error

    # -- values ---------------------------------------------------------------
    def value(self, kind, hostility):
        if not self.plain and self.rng.random() < hostility:
            return self.hostile(kind, hostility)
        return self.valid(kind, hostility)

    def callback(self):
        return None if self.plain or self.rng.random() < 0.5 else self.new_action()

    def valid(self, kind, hostility=0.0):
        rng, tag = self.rng, kind[0]
        if tag == "u64":
            _, cheap, limit, mid_ok, role = kind
            r = rng.random()
            if role == "size" and (r < 0.6 or self.strict):
                n = self.n
            elif role == "index" and (r < 0.7 or self.strict):
                n = rng.randrange(self.n) if self.n else 0
            elif r < 0.75 or self.strict:
                n = rng.randint(0, min(cheap, 64)) if rng.random() < 0.7 else rng.randint(0, cheap)
            elif r < 0.82:
                n = rng.choice((True, False))
            elif r < 0.9 and limit is not None:
                n = limit + rng.choice((1, 2, 100))
            elif r < 0.95:
                n = rng.choice(HUGE + (MID if mid_ok else ()))
            else:
                n = rng.randint(0, min(cheap, 64))
            if rng.random() < 0.08 and not isinstance(n, bool):
                return Index(self, n, self.callback())
            return n
        if tag == "bit":
            n = rng.choice((0, 1) if self.strict else (0, 1, 1, 0, 255, True))
            return Index(self, n, self.callback()) if rng.random() < 0.05 else n
        if tag == "f64":
            r = rng.random()
            if r < 0.55:
                return rng.uniform(-10, 10)
            if r < 0.8:
                return rng.choice(SPECIAL_FLOATS)
            if r < 0.9:
                return rng.randint(-5, 2**63)
            if self.plain or self.strict:
                return 1.5
            return FloatLike(self, rng.uniform(-1, 1), self.callback())
        if tag == "str":
            vocabulary = kind[1]
            if vocabulary and (self.strict or rng.random() < 0.8):
                text = rng.choice(vocabulary)
            else:
                text = rng.choice(TEXTS)
            return StrSub(text) if rng.random() < 0.05 else text
        if tag == "seq":
            r = rng.random()
            n = self.n if r < 0.3 else rng.randint(0, 5) if r < 0.9 else rng.randint(6, 30)
            items = [self.value(kind[1], hostility) for _ in range(n)]
            r = rng.random()
            if r < 0.6 or self.plain:
                self.lists.append((items, kind[1]))
                return items
            if r < 0.75:
                return tuple(items)
            if r < 0.8 and kind[1][0] in ("u64", "bit") and all(type(x) is int and 0 <= x < 256 for x in items):
                return bytes(items)
            if r < 0.85 and kind[1][0] == "u64" and n:
                return range(rng.randint(0, 12))
            lie = rng.choice(("true", "true", "huge", "over", "negative", "zero", "more", "raise"))
            act_at = rng.randint(0, max(n - 1, 0)) if rng.random() < 0.5 else -1
            raise_at = rng.randint(0, n) if rng.random() < 0.15 and not self.strict else -1
            action = self.new_action()
            if self.strict:
                lie = "true"
                action = "read" if action == "raise" else action
            self.lists.append((items, kind[1]))
            return UserSeq(self, items, lie, act_at, action, raise_at)
        if tag == "tup":
            items = tuple(self.value(k, hostility) for k in kind[1:])
            return TupleSub(items) if rng.random() < 0.05 else items
        if tag == "map":
            n = rng.randint(0, 5)
            result = DictSub() if rng.random() < 0.1 else {}
            for _ in range(n):
                key = self.value(LABEL if rng.random() < 0.3 else TEXT, hostility)
                value = self.value(kind[1], hostility)
                try:
                    result[key] = value
                except TypeError:  # an unhashable hostile key
                    pass
            if not self.plain and result and rng.random() < 0.1:
                # Keys that run code when the dict is searched, added once the dict is built.
                plain_key = str(next(iter(result)))
                key = hash_str(self, plain_key + "'", None)
                result[key] = self.valid(kind[1])
                key.action = "raise" if rng.random() < 0.2 and not self.strict else self.new_action()
            self.dicts.append(result)
            return result
        if tag == "inst":
            objs = self.pool.get(kind[1])
            if not objs:  # no function makes instances of this class
                return self.generic_hostile(instances_only=True)
            obj = rng.choice(objs)
            self.used.append(obj)
            return obj
        raise AssertionError(kind)

    def hostile(self, kind, hostility):
        rng, tag = self.rng, kind[0]
        if rng.random() < 0.25:
            return self.generic_hostile()
        if tag in ("u64", "bit"):
            return rng.choice((
                -1, -2**63, 2**64, 2**64 + 1, 2**128, -2**100, 256, 1.0, 2.0, "1", None,
                Index(self, -1), Index(self, 2**64), Index(self, 1.5), Index(self, None),
                Index(self, 1, "raise"), Index(self, rng.randint(0, 3), self.new_action()),
            ))
        if tag == "f64":
            return rng.choice((
                2**1024, -(10**400), "1.0", None, 1j, b"1",
                FloatLike(self, "x"), FloatLike(self, 1, None), FloatLike(self, 1.0, "raise"),
                FloatLike(self, math.nan, self.new_action()), Index(self, 2**2000), Index(self, 3),
            ))
        if tag == "str":
            return rng.choice(SURROGATES + (b"abc", None, 1, ["a"], StrSub("\ud800")))
        if tag == "seq":
            items = [self.value(kind[1], hostility) for _ in range(rng.randint(0, 4))]
            self.lists.append((items, kind[1]))
            return rng.choice((
                "ab", StrSub("ab"), {1: 2}, {0}, (x for x in items), 3, None, iter(items), ListSub(items),
                UserSeq(self, items, "raise", -1, None, -1),
                UserSeq(self, items, rng.choice(("huge", "over", "negative", "more")), 0, self.new_action(), -1),
                UserSeq(self, items, "true", rng.randint(0, 3), self.new_action(), rng.randint(0, 3)),
                memoryview(b"\x00\x01"), bytearray(b"\x01"),
            ))
        if tag == "tup":
            items = [self.value(k, hostility) for k in kind[1:]]
            return rng.choice((list(items), tuple(items[:-1]), tuple(items) + (0,), (), None,
                               UserSeq(self, items, "true", -1, None, -1)))
        if tag == "map":
            return rng.choice(([("a", 1)], {1: 1}, {None: 1}, {"\ud800": 1}, {"a": -1}, {"a": 2**64},
                               {"a": None}, {b"a": 1}, None, "a"))
        if tag == "inst":
            return self.generic_hostile(instances_only=True)
        raise AssertionError(kind)

    def generic_hostile(self, instances_only=False):
        rng = self.rng
        if instances_only or rng.random() < 0.4:
            obj = rng.choice(self.instances())
            return rng.choice((obj, type(obj)))
        return rng.choice((None, object(), 1.5, "x", b"xy", [], {}, set(), (), -1, 2**64, math.nan, 1j,
                           vesko_core, len, int, Index(self, 0, "raise"), FloatLike(self, 0.0, "raise"),
                           UserSeq(self, [], "raise", -1, None, -1)))



def build_arguments(world, params, hostility, required=None):
    rng = world.rng
    values = [world.value(kind, hostility) for _, kind in params]
    names = [name for name, _ in params]
    required = len(params) if required is None else required
    if required < len(params) and rng.random() < 0.3:
        values, names = values[:required], names[:required]
    args, kwargs = list(values), {}
    # Some calls pass trailing parameters by keyword.
    if args and rng.random() < 0.3:
        split = rng.randint(0, len(args))
        kwargs = dict(zip(names[split:], args[split:]))
        args = args[:split]
    # And some break the binding rules.
    if rng.random() < 0.1:
        breakage = rng.choice(("extra", "missing", "unknown", "duplicate", "surrogate_keyword"))
        if breakage == "extra":
            args.append(world.value(F64, hostility))
        elif breakage == "missing" and (args or kwargs):
            if kwargs:
                kwargs.pop(rng.choice(list(kwargs)))
            else:
                args.pop()
        elif breakage == "unknown":
            kwargs[rng.choice(("k", "", "n_var", "self", "é"))] = 1
        elif breakage == "duplicate" and args:
            kwargs[names[rng.randrange(len(args))]] = 1
        elif breakage == "surrogate_keyword":
            kwargs["\ud800"] = 1
    return args, kwargs


class Case(collections.namedtuple("Case", "description world thunk setter_target array_function")):
    """One call: `thunk` runs it in `world`; `setter_target` is the instance an
    attribute write goes to, and `array_function` the name of the array module's
    function called (else None)."""


def make_case(seed, as_counterpart=False):
    """The call of case `seed`. With `as_counterpart`, a call of the array module
    becomes the same call (the same arguments, callbacks and all, in a world of its
    own) of the vesko_core function whose result it must equal."""
    rng = random.Random(seed)
    world = World(rng)
    # A third of the cases are well formed throughout (callbacks included), to reach the kernels.
    world.strict = rng.random() < 0.3
    hostility = 0.0 if world.strict else rng.choice((0.0, 0.02, 0.05, 0.15, 0.4))
    support = SUPPORT
    n_entries = len(FUNCTIONS) + len(CONSTRUCTORS) + len(METHODS) + len(SETTERS) + (4 if support else 0)
    pick = rng.randrange(n_entries)
    if pick >= n_entries - 4 and support:
        return pickling_case(world, support, pick - (n_entries - 4), hostility)
    if pick < len(FUNCTIONS):
        path, params, required = FUNCTIONS[pick]
        fn = resolve(path)
        array_function = None
        if counterpart(path):
            array_function = path.rpartition(".")[2]
            if as_counterpart:
                path, fn = counterpart(path)
        args, kwargs = build_arguments(world, params, hostility, required)
        return Case(f"{path}(*{args!r}, **{kwargs!r})", world, lambda: fn(*args, **kwargs), None, array_function)
    pick -= len(FUNCTIONS)
    if pick < len(CONSTRUCTORS):
        name = list(CONSTRUCTORS)[pick]
        params = CONSTRUCTORS[name]
        if params is None:  # no constructor: any arguments are refused
            params = [("x", F64)] * rng.randint(0, 2)
        cls = CLASSES[name]
        args, kwargs = build_arguments(world, params, hostility)
        return Case(f"{name}(*{args!r}, **{kwargs!r})", world, lambda: world.add(cls(*args, **kwargs)), None, None)
    pick -= len(CONSTRUCTORS)
    if pick < len(METHODS):
        cls_name, method, params = METHODS[pick]
        obj = rng.choice(world.pool[cls_name])
        world.used.append(obj)
        args, kwargs = build_arguments(world, params, hostility)
        bound = getattr(obj, method)
        return Case(f"{cls_name}.{method}(*{args!r}, **{kwargs!r})", world, lambda: bound(*args, **kwargs), None,
                    None)
    pick -= len(METHODS)
    cls_name, attr, kind = SETTERS[pick]
    obj = rng.choice(world.pool[cls_name])
    world.used.append(obj)
    value = world.value(kind, hostility)
    return Case(f"{cls_name}.{attr} = {value!r}", world, lambda: setattr(obj, attr, value), obj, None)


def pickling_case(world, support, which, hostility):
    """Unpickling from a hostile state, or a round trip that must give an equal instance."""
    rng = world.rng
    if which < 2:
        name = rng.choice(list(STATES))
        kind = STATES[name] if rng.random() < 0.85 else STATES[rng.choice(list(STATES))]
        state = world.value(kind, hostility)
        if rng.random() < 0.05:
            name = world.value(TEXT, 0.5)
        return Case(f"_vesko_core._restore({name!r}, {state!r})", world,
                    lambda: world.add(support._restore(name, state)), None, None)
    obj = rng.choice(world.instances())
    copier = rng.choice((lambda o: pickle.loads(pickle.dumps(o)), copy.copy, copy.deepcopy))

    def round_trip():
        try:
            twin = copier(obj)
        except SignalError:  # an interrupting signal handler's own exception
            raise
        except BaseException as error:  # noqa: BLE001 - any other failure to copy is a fault
            world.violations.append(f"copying {type(obj).__name__} raised {error!r}")
            return None
        if type(twin) is not type(obj) or twin is obj or snapshot(twin) != snapshot(obj):
            world.violations.append(f"a copy of {type(obj).__name__} differs: {snapshot(twin)!r}")
        return world.add(twin)

    return Case(f"copy of {type(obj).__name__}", world, round_trip, None, None)
