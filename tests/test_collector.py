"""Results made of many containers are built without running the cyclic
collector, and every entry leaves the collector as the caller had it."""

import gc

import pytest

import vesko_core

ecc = vesko_core.ecc


def big_results():
    """(name, call): each result holds tens of thousands of containers or more,
    enough for hundreds of collections if the collector ran while it was built."""
    qubo = [((0, 1), 1.0), ((1, 1), -0.5)]
    yield "runs", lambda: vesko_core.simulate_qubo_runs(qubo, [0, 1, 1], 50_000, 0.3, 1)
    dist = [[float(abs(i - j)) for j in range(20)] for i in range(20)]
    yield "tour qubo", lambda: vesko_core.vrp_qubo_terms(dist, 10.0, 1.0)
    yield "lookup table", lambda: vesko_core.build_ecc_lookup_table(16, [[k] for k in range(14)])
    patch = ecc.build_surface_code(201)
    yield "stabilizers", lambda: patch.z_stabilizers
    yield "criticality", lambda: vesko_core.qubo_criticality([((0, 1), 1.0)], 50_000)
    assignments = ecc.select_patches([(0, 1.0), (1, 1.0)], 1000, 3)
    yield "remapped circuit", lambda: ecc.remap_circuit([("cx", [0, 1])] * 50_000, assignments)
    yield "statevector", lambda: vesko_core.run_statevector([("h", [0], [])], 16)


BIG_RESULTS = list(big_results())


@pytest.fixture
def collector_enabled():
    was_enabled = gc.isenabled()
    gc.enable()
    yield
    if not was_enabled:
        gc.disable()


@pytest.mark.parametrize(("name", "call"), BIG_RESULTS, ids=[name for name, _ in BIG_RESULTS])
def test_building_a_big_result_runs_no_collection(collector_enabled, name, call):
    collections = []

    def record(phase, info):
        if phase == "start":
            collections.append(info["generation"])

    gc.collect()
    gc.callbacks.append(record)
    try:
        result = call()
    finally:
        gc.callbacks.remove(record)
    assert result
    # At most the one pass that may start as soon as the caller allocates again.
    assert len(collections) <= 1, collections


def failing_calls():
    yield "argument", lambda: vesko_core.simulate_qubo_runs([], [0], "many", 0.5, 1)
    yield "kernel", lambda: vesko_core.cutting.reconstruct_expectation([], [], [])
    yield "size limit", lambda: vesko_core.qubo_energy_spectrum([], 21)


FAILING_CALLS = list(failing_calls())


@pytest.mark.parametrize("enabled", [True, False], ids=["enabled", "disabled"])
@pytest.mark.parametrize(("name", "call"), BIG_RESULTS[:4] + FAILING_CALLS,
                         ids=[name for name, _ in BIG_RESULTS[:4] + FAILING_CALLS])
def test_the_caller_keeps_its_collector_state(name, call, enabled):
    was_enabled = gc.isenabled()
    (gc.enable if enabled else gc.disable)()
    try:
        try:
            call()
        except BaseException:
            pass
        assert gc.isenabled() is enabled
    finally:
        (gc.enable if was_enabled else gc.disable)()
