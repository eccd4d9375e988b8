"""The module across process boundaries: an internal fault raised in a worker
reaches the parent as the same class with the same message (multiprocessing with
fork and spawn, concurrent.futures, Dask), instances travel as task arguments and
results, and the Dask sweep example (and the same sweep under Ray, when Ray is
installed) matches a local loop bit for bit.

Functions shipped to workers name everything through vesko_core (never a bare
submodule such as `cutting`), since a worker may rebuild them by value."""

import concurrent.futures
import multiprocessing
import os
import runpy
import subprocess
import sys
import types
from pathlib import Path

import _vesko_core
import pytest
import vesko_core

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "sweep_dask.py"

KERNEL_FAULT = "index out of bounds: the len is 1 but the index is 1"
CONVERSION_FAULT = "dictionary changed size during iteration"


def kernel_fault():
    vesko_core.qubo_energy_spectrum([((0, 1), 1.0)], 1)


class GrowsTheDict:
    """A count whose conversion adds an entry to the dict being read."""

    def __init__(self, counts):
        self.counts = counts

    def __index__(self):
        self.counts["z"] = 2
        return 1


def conversion_fault():
    counts = {"a": 1}
    counts["b"] = GrowsTheDict(counts)
    vesko_core.cutting.SubcircuitSampleCounts(0, "x", counts, 1)


FAULTS = [
    pytest.param(kernel_fault, KERNEL_FAULT, id="kernel-fault"),
    pytest.param(conversion_fault, CONVERSION_FAULT, id="conversion-fault"),
]
START_METHODS = ["fork", "spawn"]


def assert_is_the_fault(error, message):
    assert type(error) is _vesko_core.InternalError
    assert error.args == (message,)


def score_and_patch():
    _, score = vesko_core.StackelbergSolver(0.9, 10, 0.1).solve([0.8], [-10.0], [-8.0], [0.1], 2.0)
    return score, vesko_core.ecc.build_surface_code(3)


@pytest.mark.parametrize("method", START_METHODS)
@pytest.mark.parametrize("fault, message", FAULTS)
def test_a_fault_in_a_process_pool_task_is_raised_in_the_parent(method, fault, message):
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=context) as pool:
        with pytest.raises(_vesko_core.InternalError) as raised:
            pool.submit(fault).result(timeout=60)
    assert_is_the_fault(raised.value, message)


@pytest.mark.parametrize("method", START_METHODS)
def test_a_multiprocessing_pool_returns_instances_and_raises_faults(method):
    with multiprocessing.get_context(method).Pool(1) as pool:
        score, patch = pool.apply(score_and_patch)
        with pytest.raises(_vesko_core.InternalError) as raised:
            pool.apply_async(kernel_fault).get(timeout=60)
    assert repr(score) == "EquilibriumScore(kappa=0.6400, confidence=0.8000, energy_gap=2.0000, kappa_std=0.0000, iterations=0)"
    assert patch.z_stabilizers == [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]
    assert_is_the_fault(raised.value, KERNEL_FAULT)


@pytest.fixture(scope="module")
def dask_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        yield client


def failure_rates(patch, rates):
    return [
        vesko_core.logical_failure_probability(len(patch.data_qubits), patch.z_stabilizers, patch.logical_z, p)
        for p in rates
    ]


def test_instances_travel_to_and_from_dask_workers(dask_client):
    import dask
    from dask.base import tokenize

    patch = vesko_core.ecc.build_surface_code(3)
    # Dask names tasks by hashing their arguments: equal patches hash alike, others not.
    with dask.config.set({"tokenize.ensure-deterministic": True}):
        assert tokenize(patch) == tokenize(vesko_core.ecc.build_surface_code(3))
        assert tokenize(patch) != tokenize(vesko_core.ecc.build_surface_code(5))
    rates = [0.01, 0.1]
    # The same patch twice: Dask hashes the arguments, by pickling them.
    futures = dask_client.map(failure_rates, [patch, patch], [rates, rates[::-1]])
    assert dask_client.gather(futures) == [failure_rates(patch, rates), failure_rates(patch, rates[::-1])]
    score, returned = dask_client.submit(score_and_patch).result(timeout=60)
    assert returned.x_stabilizers == patch.x_stabilizers and score.iterations == 0


@pytest.mark.parametrize("fault, message", FAULTS)
def test_a_fault_in_a_dask_task_reaches_the_client(dask_client, fault, message):
    future = dask_client.submit(fault, pure=False)
    # The client's own timeout only guards the test: the fault must arrive long before.
    with pytest.raises(_vesko_core.InternalError) as raised:
        future.result(timeout=60)
    assert_is_the_fault(raised.value, message)
    with pytest.raises(_vesko_core.InternalError):
        dask_client.gather([future])


def test_a_fault_in_a_dask_task_is_raised_by_the_asynchronous_client(dask_client):
    import asyncio

    import distributed

    async def submit_and_await():
        async with distributed.Client(dask_client.scheduler.address, asynchronous=True) as client:
            await client.submit(kernel_fault, pure=False)

    with pytest.raises(_vesko_core.InternalError) as raised:
        asyncio.run(asyncio.wait_for(submit_and_await(), 60))
    assert_is_the_fault(raised.value, KERNEL_FAULT)


def module_search_path():
    """PYTHONPATH with absolute paths to this vesko_core, for processes that
    start in another directory."""
    paths = [str(Path(m.__file__).resolve().parent) for m in (vesko_core, _vesko_core)]
    return os.pathsep.join([*paths, os.environ.get("PYTHONPATH", "")])


def test_the_dask_sweep_example_matches_a_local_loop(tmp_path):
    pytest.importorskip("distributed")
    pytest.importorskip("matplotlib")
    plot = tmp_path / "sweep.png"
    result = subprocess.run(
        [sys.executable, str(EXAMPLE), "--workers", "2", "--plot", str(plot)],
        capture_output=True, text=True, timeout=240, cwd=tmp_path,
        env={**os.environ, "PYTHONPATH": module_search_path()},
    )
    assert result.returncode == 0, result.stdout + result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].split() == ["physical", "p", "P_L(d=3)", "P_L(d=5)"]
    assert len(lines[1:lines.index("")]) == 20
    assert "cluster results equal the local loop bit for bit" in lines
    assert plot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def load_example():
    # Loaded without entering sys.modules, so its functions ship by value.
    return types.SimpleNamespace(**runpy.run_path(str(EXAMPLE), run_name="sweep_example"))


def test_the_sweep_under_ray_matches_a_local_loop(monkeypatch):
    ray = pytest.importorskip("ray")
    if not hasattr(ray, "remote"):  # a stray directory named ray, such as Ray's own /tmp/ray
        pytest.skip("Ray is not installed")
    sweep = load_example()
    monkeypatch.setenv("PYTHONPATH", module_search_path())  # Ray's workers start elsewhere
    keys, pairs = sweep.tasks()
    ray.init(num_cpus=2, include_dashboard=False, log_to_driver=False)
    try:
        remote = ray.remote(sweep.logical_failure_rate)
        results = ray.get([remote.remote(patch, p) for patch, p in pairs], timeout=180)
    finally:
        ray.shutdown()
    assert len(results) == 40
    assert sweep.same_bits(results, sweep.sweep_local(pairs))
