#!/usr/bin/env python3
"""Structured fuzzer for vesko_core: hostile argument trees for every function,
constructor, method and writable attribute, each case run in a child process.

Each case is one call built from its own seed: the argument tree follows the
entry's parameter kinds, with nodes replaced by hostile values (wrong types,
huge and negative ints, NaN, infinities and -0.0, surrogates and NUL, a lying
__len__, __index__/__float__/__iter__ that raise or change things, the module's
own instances in the wrong places) and callbacks that read, write and delete
attributes of the instances in use, clear the lists and change the dicts being
read, while the call converts its arguments.

Some calls are interrupted: a timer's signal handler raises part way through.

The oracle:
  - the call returns, or raises only what the contract allows: TypeError,
    OverflowError, ValueError, UnicodeEncodeError, MemoryError, SizeViolation,
    RuntimeError "Already borrowed" / "Already mutably borrowed", the
    internal-error exception for the known faults (an index past the end, an
    unordered comparison, a dict changed while read), or the exception a
    hostile object raised itself; a failing __len__ never ends the call;
  - the process never dies or hangs (a crash is recorded with its seed);
  - afterwards every instance reads back, unchanged unless one of its setters
    succeeded, and a write of each writable attribute succeeds (nothing is left
    borrowed).

    python tools/fuzz.py --seconds 600              # campaign with a fresh seed
    python tools/fuzz.py --seed 123 --cases 20000   # reproducible campaign
    python tools/fuzz.py --replay 123456            # one case, in this process
"""

import argparse
import copy
import faulthandler
import gc
import math
import os
import pickle
import queue
import random
import re
import signal
import subprocess
import sys
import threading
import time

BATCH = 200  # cases per child process
SLOW_CASE_SECONDS = 2.0
HANG_SECONDS = 60.0  # no progress from a child for this long is a hang


class HostileError(Exception):
    """Raised on purpose by a hostile argument; may end the call."""


class SignalError(HostileError):
    """Raised by the signal handler of an interrupted call: it may arrive just after
    an assignment has completed, so the assignment may or may not have happened."""


class LenError(Exception):
    """Raised by a lying __len__: the length is only a hint, so it must never end the call."""


# ---------------------------------------------------------------------------
# Parameter kinds: ("u64", cheap, limit, mid_ok), ("bit",), ("f64",),
# ("str", vocabulary), ("seq", K), ("tup", K1, ..., Kn), ("map", K), ("inst", Class)


def u64(cheap, limit=None, mid_ok=False, role=None):
    """cheap: valid values are drawn from 0..cheap; limit: a size limit of the
    kernel (values above it are tried, values between cheap and limit are not,
    as they would take long); mid_ok: values up to 10**9 are quick; role "size"
    or "index": mostly the case's own size n, or an index below it, so that the
    sizes and indices of one call fit together and reach the kernels."""
    return ("u64", cheap, limit, mid_ok, role)


BIT = ("bit",)
F64 = ("f64",)
TEXT = ("str", None)
GATE = ("str", ("h", "s", "t", "x", "y", "z", "rx", "ry", "rz", "u", "cx", "cz", "swap", "H", ""))
LABEL = ("str", ("a", "b", "a", "b", "sub\"0"))


def seq(kind):
    return ("seq", kind)


def tup(*kinds):
    return ("tup",) + kinds


def dmap(kind):
    return ("map", kind)


def inst(name):
    return ("inst", name)


INDEX = u64(14, mid_ok=True, role="index")
QUBO = seq(tup(tup(INDEX, INDEX), F64))
STABILIZERS = seq(seq(u64(13, mid_ok=True, role="index")))

# (target, [(parameter, kind)], number of required parameters or None for all)
FUNCTIONS = [
    ("apply_detuning_correction", [("detunings", seq(F64)), ("offsets", seq(tup(INDEX, F64)))]),
    ("apply_coupling_correction", [("couplings", QUBO), ("errors", QUBO)]),
    ("apply_rabi_correction", [("rabi_frequency", F64), ("global_rabi_error", F64)]),
    ("qubo_criticality", [("qubo", QUBO), ("n_vars", u64(14, role="size"))]),
    ("exact_ising_norm", [("dh", seq(tup(INDEX, F64))), ("dj", QUBO), ("n_sites", u64(12, 20, role="size"))]),
    ("qubo_energy_spectrum", [("qubo", QUBO), ("n_vars", u64(12, 20, role="size"))]),
    ("run_statevector", [("instructions", seq(tup(GATE, seq(u64(11, mid_ok=True, role="index")), seq(F64)))),
                         ("n_qubits", u64(10, 24, role="size"))]),
    ("simulate_qubo_runs", [("qubo", QUBO), ("base_bits", seq(BIT)), ("n_runs", u64(300)),
                            ("noise_level", F64), ("seed", u64(2**64 - 1, mid_ok=True))]),
    ("vrp_qubo_terms", [("dist", seq(seq(F64))), ("penalty_a", F64), ("penalty_b", F64)]),
    ("build_ecc_lookup_table", [("n_data", u64(12, 26, role="size")), ("z_stabilizers", STABILIZERS)]),
    ("logical_failure_probability", [("n_data", u64(12, 26, role="size")), ("z_stabilizers", STABILIZERS),
                                     ("logical_z", seq(u64(13, mid_ok=True, role="index"))), ("physical_error_rate", F64)]),
    ("stoer_wagner_bisect", [("edges", seq(tup(u64(40, mid_ok=True, role="index"), u64(40, mid_ok=True, role="index"), F64))),
                             ("n_nodes", u64(40, role="size"))]),
    ("ecc.build_surface_code", [("distance", u64(25))]),
    ("ecc.select_patches", [("ranked", seq(tup(INDEX, F64))), ("physical_qubit_budget", u64(500, mid_ok=True)),
                            ("distance", u64(7, mid_ok=True))]),
    ("ecc.remap_circuit", [("circuit", seq(tup(GATE, seq(INDEX)))), ("assignments", seq(inst("PatchAssignment")))]),
    ("cutting.reconstruct_expectation", [("counts", seq(inst("SubcircuitSampleCounts"))),
                                         ("coefficients", seq(inst("SampleCoefficient"))),
                                         ("subcircuit_labels", seq(LABEL))]),
]
OPTIONAL = {"ecc.build_surface_code": 0}  # required-parameter count where not all are required

CLASS_MODULE = {
    "StackelbergSolver": "", "EquilibriumScore": "",
    "IsingSimulator": "sim", "LogicalGraph": "sim", "Variable": "sim", "Interaction": "sim", "QuditSimulator": "sim",
    "ContinuousFieldIR": "analog", "HardwareDeltaModel": "analog", "RydbergControlParameters": "analog",
    "SpatialCoordinates": "analog", "NeutralAtomCompiler": "analog", "PhotonicGBSParameters": "analog",
    "PhotonicCompiler": "analog",
    "SurfaceCodePatch": "ecc", "PatchAssignment": "ecc",
    "SubcircuitSampleCounts": "cutting", "SampleCoefficient": "cutting",
}

# Constructor parameters; None marks a class without constructor (called with random arguments).
CONSTRUCTORS = {
    "StackelbergSolver": [("target_kappa", F64), ("max_iterations", u64(100, mid_ok=True)), ("learning_rate", F64)],
    "EquilibriumScore": None,
    "IsingSimulator": [],
    "LogicalGraph": [("variables", seq(inst("Variable"))), ("interactions", seq(inst("Interaction")))],
    "Variable": [("name", TEXT), ("domain", TEXT)],
    "Interaction": [("i", TEXT), ("j", TEXT), ("weight", F64)],
    "QuditSimulator": [("levels", u64(9, mid_ok=True)), ("num_sites", u64(50))],
    "ContinuousFieldIR": None,
    "HardwareDeltaModel": None,
    "RydbergControlParameters": [("omega", seq(F64)), ("delta", seq(F64)),
                                 ("atom_positions", seq(inst("SpatialCoordinates")))],
    "SpatialCoordinates": None,
    "NeutralAtomCompiler": [],
    "PhotonicGBSParameters": [("adjacency_matrix", seq(seq(F64))), ("phases", seq(F64))],
    "PhotonicCompiler": [],
    "SurfaceCodePatch": None,
    "PatchAssignment": None,
    "SubcircuitSampleCounts": [("sample_index", u64(3, mid_ok=True)), ("subcircuit_label", LABEL),
                               ("counts", dmap(u64(50, mid_ok=True))), ("shots", u64(100, mid_ok=True))],
    "SampleCoefficient": [("sample_index", u64(3, mid_ok=True)), ("coefficient", F64)],
}

GRAPH = inst("LogicalGraph")
METHODS = [
    ("StackelbergSolver", "solve", [("confidences", seq(F64)), ("best_energies", seq(F64)),
                                    ("second_best_energies", seq(F64)), ("chain_break_fractions", seq(F64)),
                                    ("current_chain_strength", F64)]),
    ("IsingSimulator", "solve_exact", [("graph", GRAPH)]),
    ("QuditSimulator", "simulate", []),
    ("NeutralAtomCompiler", "map_to_spatial_geometry", [("graph", GRAPH)]),
    ("NeutralAtomCompiler", "generate_rydberg_controls", [("graph", GRAPH), ("coords", seq(inst("SpatialCoordinates")))]),
    ("PhotonicCompiler", "build_arrazola_bromley_encoding", [("graph", GRAPH)]),
]

# The state tuple each instance pickles to and is restored from.
STATES = {
    "StackelbergSolver": tup(F64, u64(100, mid_ok=True), F64),
    "EquilibriumScore": tup(F64, F64, F64, u64(100, mid_ok=True), F64),
    "IsingSimulator": tup(),
    "LogicalGraph": tup(seq(inst("Variable")), seq(inst("Interaction"))),
    "Variable": tup(TEXT, TEXT),
    "Interaction": tup(TEXT, TEXT, F64),
    "QuditSimulator": tup(u64(9, mid_ok=True), u64(50)),
    "ContinuousFieldIR": tup(seq(F64)),
    "HardwareDeltaModel": tup(seq(F64)),
    "RydbergControlParameters": tup(seq(F64), seq(F64), seq(inst("SpatialCoordinates"))),
    "SpatialCoordinates": tup(F64, F64),
    "NeutralAtomCompiler": tup(),
    "PhotonicGBSParameters": tup(seq(seq(F64)), seq(F64)),
    "PhotonicCompiler": tup(),
    "SurfaceCodePatch": tup(u64(25)),
    "PatchAssignment": tup(*[u64(2**64 - 1, mid_ok=True)] * 4),
    "SubcircuitSampleCounts": tup(u64(3, mid_ok=True), LABEL, dmap(u64(50, mid_ok=True)), u64(100, mid_ok=True)),
    "SampleCoefficient": tup(u64(3, mid_ok=True), F64),
}


def support_module():
    """The pure-Python support module that pickling goes through, when this build has it."""
    import vesko_core  # noqa: F401  its import connects the support module

    try:
        import _vesko_core
    except ImportError:
        return None
    return _vesko_core if getattr(_vesko_core, "_native_restore", None) else None


SUPPORT = support_module()


# Attributes per class: (name, kind or None when read-only).
ATTRIBUTES = {
    "StackelbergSolver": [("target_kappa", None), ("max_iterations", None), ("learning_rate", None)],
    "EquilibriumScore": [("kappa", None), ("confidence", None), ("energy_gap", None), ("kappa_std", None),
                         ("iterations", None)],
    "IsingSimulator": [],
    "LogicalGraph": [("variables", seq(inst("Variable"))), ("interactions", seq(inst("Interaction")))],
    "Variable": [("name", TEXT), ("domain", TEXT)],
    "Interaction": [("i", TEXT), ("j", TEXT), ("weight", F64)],
    "QuditSimulator": [],
    "ContinuousFieldIR": [("data", seq(F64))],
    "HardwareDeltaModel": [("calibration_data", seq(F64))],
    "RydbergControlParameters": [("omega", None), ("delta", None), ("atom_positions", None)],
    "SpatialCoordinates": [("x", None), ("y", None)],
    "NeutralAtomCompiler": [],
    "PhotonicGBSParameters": [("adjacency_matrix", None), ("phases", None)],
    "PhotonicCompiler": [],
    "SurfaceCodePatch": [("distance", None), ("data_qubits", None), ("x_stabilizers", None),
                         ("z_stabilizers", None), ("logical_x", None), ("logical_z", None)],
    "PatchAssignment": [("logical_var", None), ("distance", None), ("physical_start", None), ("physical_end", None)],
    "SubcircuitSampleCounts": [("sample_index", None), ("subcircuit_label", None), ("counts", None), ("shots", None)],
    "SampleCoefficient": [("sample_index", None), ("coefficient", None)],
}
# No function makes instances of ContinuousFieldIR and HardwareDeltaModel; only
# unpickling does, in builds that support it.
NO_INSTANCES = () if SUPPORT else ("ContinuousFieldIR", "HardwareDeltaModel")
SETTERS = [(cls, name, kind) for cls, attrs in ATTRIBUTES.items() for name, kind in attrs
           if kind is not None and cls not in NO_INSTANCES]

HUGE = (2**44, 2**53 + 1, 2**62, 2**63, 2**64 - 1)
MID = (1000, 65535, 2**31, 10**9)
SPECIAL_FLOATS = (math.nan, -math.nan, math.inf, -math.inf, -0.0, 0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                  1.7976931348623157e308, -1.7976931348623157e308, 0.5, 2.5, 1e16, 0.1)
TEXTS = ("", "a", "x0", "é", "e\u0301", "\0", "a\0b", "\"\\\n\t", "🙂", "\u2028", "名字", "\U0010ffff")
SURROGATES = ("\ud800", "a\udc00", "\udfff\ud800", "x\ud83d")
ALLOWED_INTERNAL = re.compile(
    r"index out of bounds: the len is \d+ but the index is \d+$"
    r"|comparison between unordered values"
    r"|dictionary (changed size|keys changed) during iteration$"
    # The minimum cut's own fault for NaN or -inf connection weights.
    r"|a candidate remains while n_in_a < active_count$")
BORROW_MESSAGES = ("Already borrowed", "Already mutably borrowed")


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def host_exceptions():
    """The host package's exceptions module, or the tests' stand-in for it when
    the package is not installed (the module imports it for SizeViolation)."""
    try:
        import vesko.exceptions
    except ImportError:
        sys.modules.pop("vesko", None)
        sys.path.insert(0, os.path.join(ROOT, "tests", "host_standin"))
        import vesko.exceptions
    return vesko.exceptions


def module_objects():
    import vesko_core

    SizeViolation = host_exceptions().SizeViolation

    try:  # the support module names the internal-error class in builds that have it
        from _vesko_core import InternalError as internal
    except ImportError:
        internal = None
        try:  # otherwise take it from a real fault
            vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)
        except BaseException as error:  # noqa: BLE001 - the class is what we want
            internal = type(error)
    return vesko_core, SizeViolation, internal


vesko_core, SizeViolation, InternalError = module_objects()


def resolve(path):
    obj = vesko_core
    for part in path.split("."):
        if part:
            obj = getattr(obj, part)
    return obj


def class_object(name):
    module = CLASS_MODULE[name]
    return resolve(f"{module}.{name}" if module else name)


# ---------------------------------------------------------------------------
# The oracle for one exception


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


# ---------------------------------------------------------------------------
# Snapshots: plain, comparable values of what an instance reads back


def snapshot(value):
    if isinstance(value, float):
        return "nan" if math.isnan(value) else float.hex(value)
    if isinstance(value, (list, tuple)):
        return tuple(snapshot(v) for v in value)
    if isinstance(value, dict):
        return tuple(sorted((k, snapshot(v)) for k, v in value.items()))
    name = type(value).__name__
    if name in ATTRIBUTES and type(value) is class_object(name):
        return (name,) + tuple(snapshot(getattr(value, attr)) for attr, _ in ATTRIBUTES[name])
    return value


# ---------------------------------------------------------------------------
# Hostile objects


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


# ---------------------------------------------------------------------------
# One case: a pool of live instances, the generated call, the checks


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
                outcome = self.checked(f"write of {type(obj).__name__}.{name} in a callback",
                                       lambda: setattr(obj, name, value))
                if outcome[0] or isinstance(outcome[1], SignalError):
                    self.dirty.add(id(obj))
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


# ---------------------------------------------------------------------------
# Generating and running one case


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


def make_case(seed):
    """The call of case `seed`: (description, world, thunk, setter target or None)."""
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
        path, params = FUNCTIONS[pick]
        fn = resolve(path)
        args, kwargs = build_arguments(world, params, hostility, OPTIONAL.get(path))
        return f"{path}(*{args!r}, **{kwargs!r})", world, lambda: fn(*args, **kwargs), None
    pick -= len(FUNCTIONS)
    if pick < len(CONSTRUCTORS):
        name = list(CONSTRUCTORS)[pick]
        params = CONSTRUCTORS[name]
        if params is None:  # no constructor: any arguments are refused
            params = [("x", F64)] * rng.randint(0, 2)
        cls = class_object(name)
        args, kwargs = build_arguments(world, params, hostility)
        return f"{name}(*{args!r}, **{kwargs!r})", world, lambda: world.add(cls(*args, **kwargs)), None
    pick -= len(CONSTRUCTORS)
    if pick < len(METHODS):
        cls_name, method, params = METHODS[pick]
        obj = rng.choice(world.pool[cls_name])
        world.used.append(obj)
        args, kwargs = build_arguments(world, params, hostility)
        bound = getattr(obj, method)
        return f"{cls_name}.{method}(*{args!r}, **{kwargs!r})", world, lambda: bound(*args, **kwargs), None
    pick -= len(METHODS)
    cls_name, attr, kind = SETTERS[pick]
    obj = rng.choice(world.pool[cls_name])
    world.used.append(obj)
    value = world.value(kind, hostility)
    return f"{cls_name}.{attr} = {value!r}", world, lambda: setattr(obj, attr, value), obj


def pickling_case(world, support, which, hostility):
    """Unpickling from a hostile state, or a round trip that must give an equal instance."""
    rng = world.rng
    if which < 2:
        name = rng.choice(list(STATES))
        kind = STATES[name] if rng.random() < 0.85 else STATES[rng.choice(list(STATES))]
        state = world.value(kind, hostility)
        if rng.random() < 0.05:
            name = world.value(TEXT, 0.5)
        return (f"_vesko_core._restore({name!r}, {state!r})", world,
                lambda: world.add(support._restore(name, state)), None)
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

    return f"copy of {type(obj).__name__}", world, round_trip, None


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


def raise_from_signal(signum, frame):
    raise SignalError("raised by a signal handler")


def ignore_signal(signum, frame):
    pass


def interrupted(thunk, delay):
    """`thunk` with a timer whose signal handler raises part way through: the
    call must unwind, leave its instances as they were and the pool ready."""

    def call():
        signal.signal(signal.SIGALRM, raise_from_signal)
        try:
            signal.setitimer(signal.ITIMER_REAL, delay)
            return thunk()
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            # A signal already on its way is dropped from here on.
            signal.signal(signal.SIGALRM, ignore_signal)

    return call


def run_case(seed, verbose=False):
    """Runs case `seed`; returns (outcome, violations)."""
    description, world, thunk, setter_target = make_case(seed)
    if world.rng.random() < 0.05:
        delay = world.rng.choice((1e-4, 1e-3, 5e-3, 2e-2))
        thunk = interrupted(thunk, delay)
        description += f" interrupted after {delay} s"
    if verbose:
        print(f"case {seed}: {description}", flush=True)
    before = world.snapshots()
    ok, result = world.checked("the call", thunk)
    if setter_target is not None and (ok or isinstance(result, SignalError)):
        world.dirty.add(id(setter_target))
    if ok:
        outcome = "returned"
        world.checked("reading the result", lambda: snapshot(result))
    else:
        outcome = type(result).__qualname__
        if violation_of(result) is None and type(result) not in (HostileError,):
            outcome += f" {str(result)[:60]!r}" if verbose else ""
    world.plain = True  # callbacks stored in arguments stay quiet from here on
    check_instances(world, before)
    if verbose:
        print(f"  outcome: {outcome}{': ' + repr(result) if not ok else ''}", flush=True)
        for v in world.violations:
            print(f"  VIOLATION: {v}", flush=True)
    return outcome, world.violations


# ---------------------------------------------------------------------------
# Child: runs a range of seeds and reports each on stdout


def child_main(first, count):
    faulthandler.enable()  # a crash leaves the Python stack of the call on stderr
    out = sys.stdout
    for seed in range(first, first + count):
        print(f"begin {seed}", file=out, flush=True)
        start = time.perf_counter()
        outcome, violations = run_case(seed)
        elapsed = time.perf_counter() - start
        gc.collect()
        if violations:
            print(f"fail {seed} {violations!r}", file=out, flush=True)
        print(f"end {seed} {elapsed:.3f} {outcome.split()[0]}", file=out, flush=True)
    print("done", file=out, flush=True)


# ---------------------------------------------------------------------------
# Parent: runs batches in child processes and records crashes with their seeds


class Child:
    def __init__(self, first, count):
        self.first, self.count = first, count
        self.proc = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--child", str(first), str(count)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
            start_new_session=True)  # Ctrl-C at the terminal reaches the campaign, not its children
        self.lines = queue.Queue()
        self.stderr_tail = []
        threading.Thread(target=self._read_out, daemon=True).start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()
        self.last_progress = time.monotonic()
        self.current = None  # seed begun and not ended
        self.finished = False

    def _read_out(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        for line in self.proc.stderr:
            # Deliberate internal faults report themselves there; keep the rest.
            if not line.startswith("vesko_core: internal fault"):
                self.stderr_tail = (self.stderr_tail + [line])[-20:]


class Campaign:
    def __init__(self, seed, cases, seconds, jobs):
        self.seed, self.cases, self.seconds, self.jobs = seed, cases, seconds, jobs
        self.next_seed = seed
        self.end_seed = seed + cases if cases is not None else None
        self.deadline = time.monotonic() + seconds if seconds is not None else None
        self.done = 0
        self.failures = []  # (seed, text)
        self.outcomes = {}
        self.slow = []
        self.retry = []  # (first seed, count) of cases to run again in a new child
        self.started = time.monotonic()

    def more_work(self):
        if self.retry:
            return True
        if self.end_seed is not None and self.next_seed >= self.end_seed:
            return False
        return self.deadline is None or time.monotonic() < self.deadline

    def next_batch(self):
        if self.retry:
            return self.retry.pop(0)
        count = BATCH if self.end_seed is None else min(BATCH, self.end_seed - self.next_seed)
        first = self.next_seed
        self.next_seed += count
        return first, count

    def handle_line(self, child, line):
        child.last_progress = time.monotonic()
        word, _, rest = line.partition(" ")
        if word == "begin":
            child.current = int(rest)
        elif word == "end":
            seed, elapsed, outcome = rest.split(" ", 2)
            child.current = None
            self.done += 1
            self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1
            if float(elapsed) > SLOW_CASE_SECONDS:
                self.slow.append((int(seed), float(elapsed)))
        elif word == "fail":
            seed, text = rest.split(" ", 1)
            self.failures.append((int(seed), text))
            print(f"FAIL seed {seed}: {text}", flush=True)
        elif word == "done":
            child.finished = True

    def child_died(self, child, reason):
        child.err_reader.join(timeout=5)  # the whole report of the crash
        seed = child.current
        tail = "".join(child.stderr_tail[-8:]).strip()
        if seed is None:
            self.failures.append((child.first, f"child {reason} outside a case: {tail}"))
            return
        if child.count == 1:  # already alone: the case itself crashes
            self.failures.append((seed, f"{reason}; stderr:\n{tail}"))
            print(f"CRASH seed {seed}: {reason}", flush=True)
            self.done += 1
        else:
            # Re-run the crashing case alone, then the rest of the batch.
            self.retry.append((seed, 1))
            self.retry_rest_of_batch(child, seed)
            print(f"batch from {child.first} {reason} at seed {seed}; re-running it alone", flush=True)

    def retry_rest_of_batch(self, child, seed):
        """Queues the cases of the child's batch after `seed` for a new child."""
        rest = child.first + child.count - seed - 1
        if rest > 0:
            self.retry.append((seed + 1, rest))

    def run(self):
        children = []
        try:
            self.schedule(children)
        except KeyboardInterrupt:  # Ctrl-C ends a long campaign with its report
            for child in children:
                child.proc.kill()
            print("interrupted", flush=True)
        return self.report()

    def schedule(self, children):
        while children or self.more_work():
            while len(children) < self.jobs and self.more_work():
                first, count = self.next_batch()
                children.append(Child(first, count))
            time.sleep(0.02)
            for child in list(children):
                while True:
                    try:
                        line = child.lines.get_nowait()
                    except queue.Empty:
                        break
                    if line is None:
                        child.proc.wait()
                        if not child.finished:
                            code = child.proc.returncode
                            self.child_died(child, f"died with exit status {code}"
                                            if code >= 0 else f"killed by signal {-code}")
                        children.remove(child)
                        break
                    self.handle_line(child, line)
            for child in list(children):
                if child in children and time.monotonic() - child.last_progress > HANG_SECONDS:
                    child.proc.kill()
                    child.last_progress = float("inf")
                    seed = child.current
                    self.failures.append((seed, f"hang: no progress for {HANG_SECONDS:.0f} s"))
                    print(f"HANG seed {seed}", flush=True)
                    if child.current is not None and child.count > 1:
                        self.retry_rest_of_batch(child, child.current)
                    child.finished = True  # reported; do not count it as a crash too

    def report(self):
        elapsed = time.monotonic() - self.started
        last = self.next_seed - 1
        print(f"campaign seed {self.seed}: {self.done} cases (seeds {self.seed}..{last}) in {elapsed:.1f} s")
        print("outcomes: " + ", ".join(f"{k} {v}" for k, v in sorted(self.outcomes.items(), key=lambda kv: -kv[1])))
        for seed, elapsed in self.slow[:10]:
            print(f"slow case: seed {seed} took {elapsed:.2f} s")
        if self.failures:
            print(f"{len(self.failures)} failing case(s); replay one with: python tools/fuzz.py --replay SEED")
            for seed, text in self.failures[:50]:
                print(f"  seed {seed}: {text[:2000]}")
            return 1
        print("no failures")
        return 0


def unfuzzed_entries():
    """Functions, classes, methods and writable attributes the module has and the
    tables above do not describe (a new entry needs a line there)."""
    known_functions = {path.split(".")[-1] for path, _ in FUNCTIONS}
    known_methods = {(cls, name) for cls, name, _ in METHODS}
    missing = []
    for module_name in ("", "sim", "analog", "ecc", "cutting"):
        module = resolve(module_name)
        for name in module.__all__:
            obj = getattr(module, name)
            if isinstance(obj, type):
                if name not in CONSTRUCTORS:
                    missing.append(name)
                    continue
                attributes = {attr for attr, _ in ATTRIBUTES[name]}
                for attr, member in vars(obj).items():
                    if attr.startswith("_"):
                        continue
                    if callable(member) and not hasattr(member, "__set__"):
                        if (name, attr) not in known_methods:
                            missing.append(f"{name}.{attr}()")
                    elif attr not in attributes:
                        missing.append(f"{name}.{attr}")
            elif callable(obj) and name not in known_functions:
                missing.append(name)
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, help="run batches until this much time has passed")
    parser.add_argument("--cases", type=int, help="number of cases (seeds SEED .. SEED+CASES-1)")
    parser.add_argument("--seed", type=int, help="first case seed (default: a fresh random one)")
    parser.add_argument("--replay", type=int, metavar="SEED", help="run one case in this process, verbosely")
    parser.add_argument("--jobs", type=int, default=max(1, min(4, len(os.sched_getaffinity(0)))),
                        help="child processes at a time")
    parser.add_argument("--child", nargs=2, type=int, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child:
        child_main(*options.child)
        return 0
    if options.replay is not None:
        outcome, violations = run_case(options.replay, verbose=True)
        return 1 if violations else 0
    if options.seconds is None and options.cases is None:
        options.seconds = 60.0
    missing = unfuzzed_entries()
    if missing:
        print("warning: the module has entries this fuzzer does not know: " + ", ".join(missing), flush=True)
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**40)
    print(f"fuzzing vesko_core from {vesko_core.__file__}; campaign seed {seed}", flush=True)
    return Campaign(seed, options.cases, options.seconds, options.jobs).run()


if __name__ == "__main__":
    sys.exit(main())
