#!/usr/bin/env python3
"""Leak check for vesko_core: calls every entry many times, once with valid
arguments and once with arguments that fail late (the last item of a long
sequence is wrong, or the kernel refuses after converting everything), and
fails when the process keeps growing. The list of entries is checked against
the built module first: a function, constructor, method or writable attribute
without an entry here stops the check.

Three gauges are read after a warm-up and again after the calls, with the
collector run before each reading:
  - sys.getallocatedblocks(): blocks held by the interpreter's allocator (a
    Python object leaked per call shows as one or more blocks per call);
  - len(gc.get_objects()): objects the collector tracks;
  - the resident set size from /proc/self/statm (native buffers leaked per call:
    the valid arguments are long enough that a leaked copy of them is kilobytes).

    python tools/leak_check.py                    # 10^4 calls of each entry
    python tools/leak_check.py --calls 2000       # the quick CI run
    python tools/leak_check.py --only qubo        # entries whose name contains "qubo"

Run it against the ordinary build: AddressSanitizer keeps freed memory in
quarantine, so the resident set grows there without any leak.
"""

import argparse
import copy
import gc
import math
import os
import pickle
import sys
import time

# The helpers shared with the tests and the fuzzer.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import helpers  # noqa: E402

helpers.use_host_standin()

import vesko_core  # noqa: E402
from vesko_core import analog, cutting, ecc, sim  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")
N = 200  # items in the long sequences


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


class Late:
    """An item that converts like nothing the module accepts: put last in a sequence."""


LATE = Late()


def qubo(n_vars, count=N):
    return [((k % n_vars, (k * 7 + 1) % n_vars), 0.25 * (k % 9) - 1.0) for k in range(count)]


def build_entries():
    """(name, valid call, late-failing call); each a no-argument callable."""
    variables = [sim.Variable(f"v{k}", "binary") for k in range(6)]
    interactions = [sim.Interaction(f"v{k}", f"v{(k + 1) % 6}", 0.5 * k - 1.0) for k in range(6)]
    graph = sim.LogicalGraph(variables, interactions)
    big_graph = sim.LogicalGraph([sim.Variable(f"w{k}", "binary") for k in range(N)], interactions)
    ising = sim.IsingSimulator()
    qudit = sim.QuditSimulator(3, 50)
    solver = vesko_core.StackelbergSolver(0.9, 10, 0.1)
    history = [[0.5 + 0.002 * k for k in range(N)], [-1.0 - k for k in range(N)], [-0.5 - k for k in range(N)],
               [0.01 * (k % 10) for k in range(N)]]
    score = solver.solve(*history, 1.0)[1]
    atoms = analog.NeutralAtomCompiler()
    coords = atoms.map_to_spatial_geometry(big_graph)
    controls = atoms.generate_rydberg_controls(graph, coords)
    photonic = analog.PhotonicCompiler()
    gbs = photonic.build_arrazola_bromley_encoding(graph)
    patch = ecc.build_surface_code(5)
    assignments = ecc.select_patches([(k, 1.0) for k in range(N)], 10**6, 3)
    counts = [cutting.SubcircuitSampleCounts(k, label, {format(b, "08b"): b + 1 for b in range(40)}, 1000)
              for k in range(20) for label in ("a", "b")]
    coefficients = [cutting.SampleCoefficient(k, 0.5 - k * 0.01) for k in range(20)]
    d3 = ecc.build_surface_code(3)
    floats = [0.5 * k for k in range(N)]
    dist = [[float(abs(i - j)) for j in range(6)] for i in range(6)]
    gates = [("h", [k % 6], []) for k in range(N // 2)] + [("rx", [k % 6], [0.1 * k]) for k in range(N // 2)]
    edges = [(k % 30, (k * 7 + 3) % 30, 1.0 + k % 5) for k in range(N)]

    entries = [
        ("apply_detuning_correction", lambda: vesko_core.apply_detuning_correction(floats, [(k, 0.5) for k in range(N)]),
         lambda: vesko_core.apply_detuning_correction(floats, [(k, 0.5) for k in range(N)] + [LATE])),
        ("apply_coupling_correction", lambda: vesko_core.apply_coupling_correction(qubo(20), qubo(20)),
         lambda: vesko_core.apply_coupling_correction(qubo(20), qubo(20) + [LATE])),
        ("apply_rabi_correction", lambda: vesko_core.apply_rabi_correction(1.0, 0.01),
         lambda: vesko_core.apply_rabi_correction(1.0, LATE)),
        ("qubo_criticality", lambda: vesko_core.qubo_criticality(qubo(50), 50),
         lambda: vesko_core.qubo_criticality(qubo(50), LATE)),
        ("qubo_criticality NaN", None,  # fails in the kernel's sort, after everything is converted
         lambda: vesko_core.qubo_criticality(qubo(50) + [((0, 1), math.nan)], 50)),
        ("exact_ising_norm", lambda: vesko_core.exact_ising_norm([(k % 6, 0.5) for k in range(N)], qubo(6), 6),
         lambda: vesko_core.exact_ising_norm([(k % 6, 0.5) for k in range(N)], qubo(6) + [LATE], 6)),
        ("qubo_energy_spectrum", lambda: vesko_core.qubo_energy_spectrum(qubo(6), 6),
         lambda: vesko_core.qubo_energy_spectrum(qubo(6), 21)),  # SizeViolation after conversion
        ("qubo_energy_spectrum index", None,
         lambda: vesko_core.qubo_energy_spectrum(qubo(6) + [((0, 9), 1.0)], 6)),  # internal fault
        ("run_statevector", lambda: vesko_core.run_statevector(gates, 6),
         lambda: vesko_core.run_statevector(gates + [("bogus", [0], [])], 6)),  # ValueError while running
        ("simulate_qubo_runs", lambda: vesko_core.simulate_qubo_runs(qubo(10), [k % 2 for k in range(10)], 50, 0.1, 7),
         lambda: vesko_core.simulate_qubo_runs(qubo(10), [k % 2 for k in range(10)] + [LATE], 50, 0.1, 7)),
        ("vrp_qubo_terms", lambda: vesko_core.vrp_qubo_terms(dist, 2.0, 3.0),
         lambda: vesko_core.vrp_qubo_terms(dist[:-1] + [dist[-1][:-1] + [LATE]], 2.0, 3.0)),
        ("build_ecc_lookup_table", lambda: vesko_core.build_ecc_lookup_table(9, d3.z_stabilizers),
         lambda: vesko_core.build_ecc_lookup_table(9, d3.z_stabilizers + [[0, 9]])),  # ValueError
        ("logical_failure_probability",
         lambda: vesko_core.logical_failure_probability(9, d3.z_stabilizers, d3.logical_z, 0.01),
         lambda: vesko_core.logical_failure_probability(9, d3.z_stabilizers, d3.logical_z + [9], 0.01)),
        ("stoer_wagner_bisect", lambda: vesko_core.stoer_wagner_bisect(edges, 30),
         lambda: vesko_core.stoer_wagner_bisect(edges + [LATE], 30)),
        ("ecc.build_surface_code", lambda: ecc.build_surface_code(7), lambda: ecc.build_surface_code(LATE)),
        ("ecc.select_patches", lambda: ecc.select_patches([(k, 1.0) for k in range(N)], 10**6, 3),
         lambda: ecc.select_patches([(k, 1.0) for k in range(N)] + [LATE], 10**6, 3)),
        ("ecc.remap_circuit", lambda: ecc.remap_circuit([("cx", [k, k + 1]) for k in range(N)], assignments),
         lambda: ecc.remap_circuit([("cx", [k, k + 1]) for k in range(N)], assignments + [LATE])),
        ("cutting.reconstruct_expectation", lambda: cutting.reconstruct_expectation(counts, coefficients, ["a", "b"]),
         lambda: cutting.reconstruct_expectation(counts, coefficients, ["a", "b", LATE])),
        ("cutting.reconstruct_expectation missing", None,
         lambda: cutting.reconstruct_expectation(counts, coefficients, ["a", "c"])),  # ValueError in the kernel
        # Constructors.
        ("StackelbergSolver()", lambda: vesko_core.StackelbergSolver(0.9, 10, 0.1),
         lambda: vesko_core.StackelbergSolver(0.9, 10, LATE)),
        ("IsingSimulator()", lambda: sim.IsingSimulator(), lambda: sim.IsingSimulator(LATE)),
        ("LogicalGraph()", lambda: sim.LogicalGraph(variables * 30, interactions * 30),
         lambda: sim.LogicalGraph(variables * 30, interactions * 30 + [LATE])),
        ("Variable()", lambda: sim.Variable("x" * 100, "binary"), lambda: sim.Variable("x" * 100, LATE)),
        ("Interaction()", lambda: sim.Interaction("a" * 50, "b" * 50, 1.0), lambda: sim.Interaction("a", "b", LATE)),
        ("QuditSimulator()", lambda: sim.QuditSimulator(3, 4), lambda: sim.QuditSimulator(3, LATE)),
        ("RydbergControlParameters()", lambda: analog.RydbergControlParameters(floats, floats, coords),
         lambda: analog.RydbergControlParameters(floats, floats, coords + [LATE])),
        ("NeutralAtomCompiler()", lambda: analog.NeutralAtomCompiler(), lambda: analog.NeutralAtomCompiler(LATE)),
        ("PhotonicGBSParameters()", lambda: analog.PhotonicGBSParameters([floats[:20]] * 20, floats),
         lambda: analog.PhotonicGBSParameters([floats[:20]] * 20, floats + [LATE])),
        ("PhotonicCompiler()", lambda: analog.PhotonicCompiler(), lambda: analog.PhotonicCompiler(LATE)),
        ("SubcircuitSampleCounts()",
         lambda: cutting.SubcircuitSampleCounts(0, "a", {format(b, "08b"): b for b in range(N)}, 10),
         lambda: cutting.SubcircuitSampleCounts(0, "a", {**{format(b, "08b"): b for b in range(N)}, "z": LATE}, 10)),
        ("SampleCoefficient()", lambda: cutting.SampleCoefficient(1, 0.5), lambda: cutting.SampleCoefficient(1, LATE)),
    ] + [
        (f"{cls.__name__}() refused", None, lambda cls=cls: cls(1.0))
        for cls in (vesko_core.EquilibriumScore, analog.ContinuousFieldIR, analog.HardwareDeltaModel,
                    analog.SpatialCoordinates, ecc.SurfaceCodePatch, ecc.PatchAssignment)
    ] + [
        # Methods.
        ("StackelbergSolver.solve", lambda: solver.solve(*history, 1.0),
         lambda: solver.solve(*history[:3], history[3] + [LATE], 1.0)),
        ("IsingSimulator.solve_exact", lambda: ising.solve_exact(graph), lambda: ising.solve_exact(LATE)),
        ("QuditSimulator.simulate", lambda: qudit.simulate(), lambda: qudit.simulate(LATE)),
        ("NeutralAtomCompiler.map_to_spatial_geometry", lambda: atoms.map_to_spatial_geometry(big_graph),
         lambda: atoms.map_to_spatial_geometry(LATE)),
        ("NeutralAtomCompiler.generate_rydberg_controls", lambda: atoms.generate_rydberg_controls(graph, coords),
         lambda: atoms.generate_rydberg_controls(graph, coords + [LATE])),
        ("PhotonicCompiler.build_arrazola_bromley_encoding", lambda: photonic.build_arrazola_bromley_encoding(graph),
         lambda: photonic.build_arrazola_bromley_encoding(LATE)),
        # Writable attributes.
        ("LogicalGraph.variables =", lambda: setattr(graph, "variables", variables * 30),
         lambda: setattr(graph, "variables", variables * 30 + [LATE])),
        ("LogicalGraph.interactions =", lambda: setattr(graph, "interactions", interactions * 30),
         lambda: setattr(graph, "interactions", interactions * 30 + [LATE])),
        ("Variable.name =", lambda: setattr(variables[0], "name", "v0" + "x" * 100),
         lambda: setattr(variables[0], "name", "\ud800" * 100)),
        ("Variable.domain =", lambda: setattr(variables[0], "domain", "spin" + "x" * 100),
         lambda: setattr(variables[0], "domain", LATE)),
        ("Interaction.i =", lambda: setattr(interactions[0], "i", "a" * 100), lambda: setattr(interactions[0], "i", LATE)),
        ("Interaction.j =", lambda: setattr(interactions[0], "j", "b" * 100), lambda: setattr(interactions[0], "j", LATE)),
        ("Interaction.weight =", lambda: setattr(interactions[0], "weight", 2.0),
         lambda: setattr(interactions[0], "weight", LATE)),
        ("del Variable.domain", None, lambda: delattr(variables[1], "domain")),
    ]
    # Pickling and copying, where this build supports them.
    support = helpers.support_module()
    restore = support._restore if support else None
    if restore:
        field = restore("ContinuousFieldIR", ([],))
        delta = restore("HardwareDeltaModel", ([],))
        entries += [
            ("ContinuousFieldIR.data =", lambda: setattr(field, "data", floats),
             lambda: setattr(field, "data", floats + [LATE])),
            ("HardwareDeltaModel.calibration_data =", lambda: setattr(delta, "calibration_data", floats),
             lambda: setattr(delta, "calibration_data", floats + [LATE])),
            ("pickle LogicalGraph", lambda: pickle.loads(pickle.dumps(graph)),
             lambda: restore("LogicalGraph", (variables * 30, interactions * 30 + [LATE]))),
            ("copy.deepcopy SubcircuitSampleCounts", lambda: copy.deepcopy(counts[0]),
             lambda: restore("SubcircuitSampleCounts", (0, "a", {**counts[0].counts, "z": LATE}, 10))),
            ("copy.copy RydbergControlParameters", lambda: copy.copy(controls),
             lambda: restore("RydbergControlParameters", (floats, floats, coords + [LATE]))),
        ]
    # Every attribute read and every text form, of every class: the sample
    # instances, or the larger ones made above.
    readable = helpers.sample_instances()
    readable.update((type(obj).__name__, obj) for obj in (score, solver, graph, variables[2], interactions[2], controls,
                                                           coords[0], gbs, patch, assignments[0], counts[0],
                                                           coefficients[0]))
    for class_name, obj in readable.items():
        for name in helpers.attributes(type(obj)):
            entries.append((f"{class_name}.{name}", lambda obj=obj, name=name: getattr(obj, name), None))
        entries.append((f"repr({class_name})", lambda obj=obj: repr(obj), None))
    return entries


def expected_entries():
    """The entry names the module's surface asks for: every function, every
    constructor (or its refusal), every method, every writable attribute and the
    attribute reads and text form of every class."""
    names = list(helpers.functions())
    samples = helpers.sample_instances()
    for class_name, cls in helpers.classes().items():
        names.append(f"{class_name}()" if helpers.has_constructor(cls) else f"{class_name}() refused")
        names += [f"{class_name}.{method}" for method in helpers.methods(cls)]
        if class_name not in samples:
            if helpers.support_module():
                raise SystemExit(f"no sample instance of {class_name} in tests/helpers.py")
            continue  # no function makes it and this build cannot unpickle: there is nothing to call
        names += [f"{class_name}.{attr} =" for attr in helpers.writable_attributes(cls, samples[class_name])]
        names += [f"{class_name}.{attr}" for attr in helpers.attributes(cls)] + [f"repr({class_name})"]
    return names


def check_coverage(entries):
    """Stops on a function, class, method or attribute of the module without an entry here."""
    have = {name for name, _, _ in entries}
    absent = [name for name in expected_entries() if name not in have]
    if absent:
        raise SystemExit("leak_check: the module has entries this check does not call: " + ", ".join(absent))


class QuietStderr:
    """Sends file descriptor 2 to /dev/null: each internal fault writes a report
    there, which thousands of deliberate faults would turn into noise."""

    def __enter__(self):
        sys.stderr.flush()
        self.saved = os.dup(2)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.close(devnull)

    def __exit__(self, *exc):
        os.dup2(self.saved, 2)
        os.close(self.saved)


def measure(call, calls, expect_failure):
    def run(count):
        for _ in range(count):
            try:
                call()
            except BaseException as error:  # noqa: BLE001 - failures are the point here
                if not expect_failure:
                    raise
                del error
            else:
                if expect_failure:
                    raise AssertionError("the late-failing call succeeded")

    run(min(500, calls))
    gc.collect()
    blocks, objects, rss = sys.getallocatedblocks(), len(gc.get_objects()), rss_bytes()
    run(calls)
    gc.collect()
    return sys.getallocatedblocks() - blocks, len(gc.get_objects()) - objects, rss_bytes() - rss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", type=int, default=10_000, help="calls per entry and mode (default 10000)")
    parser.add_argument("--only", help="check only the entries whose name contains this text")
    parser.add_argument("--rss-tolerance-kb", type=int, default=1024,
                        help="allowed resident-set growth per entry and mode (default 1024)")
    options = parser.parse_args()

    # Growth allowed per entry and mode: the allocator's own caches, not one
    # block or object per call.
    block_tolerance = 128 + options.calls // 50
    object_tolerance = 16
    started = time.monotonic()
    failures = []
    checked = 0
    entries = build_entries()
    check_coverage(entries)
    print(f"{'entry':<52} {'mode':<6} {'blocks':>7} {'objects':>7} {'rss KiB':>8}")
    for name, valid, failing in entries:
        if options.only and options.only not in name:
            continue
        for mode, call in (("valid", valid), ("fails", failing)):
            if call is None:
                continue
            def over(growth):
                blocks, objects, rss = growth
                return blocks > block_tolerance or objects > object_tolerance or rss > options.rss_tolerance_kb * 1024

            with QuietStderr():
                growth = measure(call, options.calls, mode == "fails")
                # A leak grows again on a second round; the allocator settling once does not.
                if over(growth):
                    growth = measure(call, options.calls, mode == "fails")
            blocks, objects, rss = growth
            checked += 1
            bad = over(growth)
            print(f"{name:<52} {mode:<6} {blocks:>7} {objects:>7} {rss // 1024:>8}{'   LEAK' if bad else ''}",
                  flush=True)
            if bad:
                failures.append(f"{name} ({mode})")
    print(f"{checked} entry/mode pairs, {options.calls} calls each, in {time.monotonic() - started:.1f} s; "
          f"tolerance {block_tolerance} blocks, {object_tolerance} objects, {options.rss_tolerance_kb} KiB")
    if failures:
        print("growth beyond the tolerance: " + ", ".join(failures))
        return 1
    print("no leaks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
