"""The module across process boundaries: an internal fault raised in a
ProcessPoolExecutor worker reaches the parent as the same class with the same
message (fork, spawn and forkserver); under multiprocessing.Pool and Dask, which
treat a task's BaseException as fatal, the documented task wrapper of the sweep
example turns it into a RuntimeError, so a sweep with one faulty point ends
promptly and the other points match a local loop bit for bit. Instances travel
as task arguments and results, and the Dask sweep example (and the same sweep
under Ray, when Ray is installed) matches a local loop bit for bit.

Every blocking wait has a timeout, and every pool's exit is bounded (waits.py), so
a hang fails its test instead of stalling the run. Functions shipped to workers name
everything through vesko_core (never a bare submodule such as `cutting`), since a
worker may rebuild them by value."""

import concurrent.futures
import contextlib
import multiprocessing
import multiprocessing.connection
import os
import pickle
import random
import re
import runpy
import signal
import subprocess
import sys
import time
import types
from pathlib import Path

import _vesko_core
import pytest
import vesko_core
from helpers import same_floats
from waits import GRACE, WAIT, multiprocessing_pool, process_pool

# Pools of emulated interpreters take seconds per worker, and what crosses a process
# boundary is pickled by the same code on every architecture.
pytestmark = pytest.mark.slow_under_emulation

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "sweep_dask.py"
# Workers started later (spawned pools, Dask's worker processes) inherit this
# path, so they import the example's task wrapper by name, as a user's would.
sys.path.insert(0, str(EXAMPLE.parent))
from sweep_dask import FaultsAsErrors  # noqa: E402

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
FORK = pytest.param("fork", marks=pytest.mark.fork_start_method)
START_METHODS = [FORK, "spawn", "forkserver"]


def assert_is_the_fault(error, message):
    assert type(error) is _vesko_core.InternalError
    assert error.args == (message,)


def score_and_patch():
    _, score = vesko_core.StackelbergSolver(0.9, 10, 0.1).solve([0.8], [-10.0], [-8.0], [0.1], 2.0)
    return score, vesko_core.ecc.build_surface_code(3)


def assert_is_the_reported_fault(error, message):
    """The wrapper's RuntimeError, naming the fault and chained to it."""
    assert type(error) is RuntimeError
    assert error.args == (f"vesko_core internal fault: {message}",)


def assert_is_the_score_and_patch(score, patch):
    assert repr(score) == "EquilibriumScore(kappa=0.6400, confidence=0.8000, energy_gap=2.0000, kappa_std=0.0000, iterations=0)"
    assert patch.z_stabilizers == [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]


@pytest.mark.parametrize("method", START_METHODS)
@pytest.mark.parametrize("fault, message", FAULTS)
def test_a_fault_in_a_process_pool_task_is_raised_in_the_parent(method, fault, message):
    with process_pool(1, method) as pool:
        with pytest.raises(_vesko_core.InternalError) as raised:
            pool.submit(fault).result(timeout=WAIT)
        # The worker survives the fault and serves the next task.
        assert_is_the_score_and_patch(*pool.submit(score_and_patch).result(timeout=WAIT))
    assert_is_the_fault(raised.value, message)


def sleep_for_ever():
    time.sleep(3600)


BOUNDED_POOLS = [
    pytest.param(process_pool, lambda pool, task: pool.submit(task).result, lambda pool: pool._processes.values(),
                 id="ProcessPoolExecutor"),
    pytest.param(multiprocessing_pool, lambda pool, task: pool.apply_async(task).get, lambda pool: pool._pool,
                 id="multiprocessing.Pool"),
]


@pytest.mark.parametrize("bounded_pool, submit, workers_of", BOUNDED_POOLS)
def test_a_pool_whose_task_hangs_ends_its_workers_instead_of_waiting(bounded_pool, submit, workers_of):
    # As with a worker stuck on a lock: the task's timeout fails the test at once.
    with pytest.raises((concurrent.futures.TimeoutError, multiprocessing.TimeoutError)):
        with bounded_pool(1, "spawn") as pool:
            result = submit(pool, sleep_for_ever)
            workers = list(workers_of(pool))
            try:
                result(timeout=1)
            finally:
                timed_out = time.monotonic()
    assert time.monotonic() - timed_out < 2 * GRACE
    assert len(multiprocessing.connection.wait([w.sentinel for w in workers], 0)) == len(workers) == 1


def ground_energy(qubo, n_vars):
    """One sweep point: the lowest energy of a QUBO."""
    return vesko_core.qubo_energy_spectrum(qubo, n_vars)[1]


def sweep_points(count=8, faulty=5):
    """Seeded random QUBOs; point `faulty` has a term index equal to n_vars."""
    rng = random.Random(15)
    points = []
    for k in range(count):
        n = rng.randint(3, 8)
        qubo = [((rng.randrange(n), rng.randrange(n)), rng.uniform(-2, 2)) for _ in range(2 * n)]
        if k == faulty:
            qubo.append(((0, n), 1.0))
        points.append((qubo, n))
    fault = f"index out of bounds: the len is {points[faulty][1]} but the index is {points[faulty][1]}"
    return points, faulty, fault


def assert_the_other_points_match_a_local_loop(outcomes, points, faulty):
    good = [k for k in range(len(points)) if k != faulty]
    assert same_floats([outcomes[k] for k in good], [ground_energy(*points[k]) for k in good])


@pytest.mark.parametrize("method", [FORK, "spawn"])
def test_a_pool_sweep_with_a_faulty_point_reports_it_through_the_wrapper(method):
    points, faulty, fault = sweep_points()
    task = FaultsAsErrors(ground_energy)
    with multiprocessing_pool(2, method) as pool:
        assert_is_the_score_and_patch(*pool.apply_async(score_and_patch).get(timeout=WAIT))
        with pytest.raises(RuntimeError) as raised:
            pool.starmap_async(task, points).get(timeout=WAIT)
        assert_is_the_reported_fault(raised.value, fault)
        # Pool hands the chain back as the worker's traceback text.
        assert f"_vesko_core.InternalError: {fault}" in str(raised.value.__cause__)
        pending = [pool.apply_async(task, point) for point in points]
        outcomes = []
        for result in pending:
            try:
                outcomes.append(result.get(timeout=WAIT))
            except RuntimeError as error:
                outcomes.append(error)
    assert_is_the_reported_fault(outcomes[faulty], fault)
    assert_the_other_points_match_a_local_loop(outcomes, points, faulty)


def test_the_wrapper_lets_every_other_exception_through():
    task = FaultsAsErrors(vesko_core.qubo_energy_spectrum)
    assert task.__name__ == "qubo_energy_spectrum"
    assert task([((0, 0), -1.0)], 1)[1] == -1.0
    with pytest.raises(TypeError):
        task([], "2")
    with pytest.raises(KeyboardInterrupt):
        FaultsAsErrors(interrupted)()
    with pytest.raises(RuntimeError) as raised:
        task([((0, 1), 1.0)], 1)
    assert_is_the_reported_fault(raised.value, KERNEL_FAULT)
    assert_is_the_fault(raised.value.__cause__, KERNEL_FAULT)


def interrupted():
    raise KeyboardInterrupt


def build_surface_code(distance): return vesko_core.ecc.build_surface_code(distance)  # noqa: E704 - as documented


def test_submodule_functions_ship_through_a_one_line_function():
    # Their __module__ is the bare submodule name, which no worker can import.
    picklers = [pickle]
    try:
        import cloudpickle  # Dask's and Ray's pickler

        picklers.append(cloudpickle)
    except ImportError:
        pass
    for pickler in picklers:
        with pytest.raises(pickle.PicklingError) as refused:
            pickler.dumps(vesko_core.ecc.build_surface_code)
        # The wording is the interpreter's and changed in 3.14 ("import of module 'ecc'
        # failed", then "No module named 'ecc'"); what a user needs is the name of the
        # function or of the module that cannot be imported.
        assert re.search(r"\bbuild_surface_code\b|'ecc'", str(refused.value)), str(refused.value)
    with multiprocessing_pool(1, "spawn") as pool:
        patches = pool.map_async(build_surface_code, [3, 5]).get(timeout=WAIT)
    assert [repr(patch) for patch in patches] == [
        "SurfaceCodePatch(distance=3, data_qubits=9)", "SurfaceCodePatch(distance=5, data_qubits=25)",
    ]


@pytest.fixture(scope="module")
def dask_client():
    distributed = pytest.importorskip("distributed")
    import asyncio

    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0")
    client = distributed.Client(cluster, timeout=WAIT)
    worker_pids = list(client.run(os.getpid).values())
    try:
        yield client
    finally:
        # Each close is bounded; workers that outlive it are killed and fail the module.
        try:
            client.close(timeout=WAIT)
            cluster.close(timeout=WAIT)
        except (TimeoutError, asyncio.TimeoutError):
            for pid in worker_pids:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            pytest.fail(f"the Dask cluster did not close within {WAIT} s; its workers were killed")


def failure_rates(patch, rates):
    return [
        vesko_core.logical_failure_probability(len(patch.data_qubits), patch.z_stabilizers, patch.logical_z, p)
        for p in rates
    ]


def test_instances_travel_to_and_from_dask_workers(dask_client):
    import dask
    import distributed
    from dask.base import tokenize

    patch = vesko_core.ecc.build_surface_code(3)
    # Dask names tasks by hashing their arguments: equal patches hash alike, others not.
    with dask.config.set({"tokenize.ensure-deterministic": True}):
        assert tokenize(patch) == tokenize(vesko_core.ecc.build_surface_code(3))
        assert tokenize(patch) != tokenize(vesko_core.ecc.build_surface_code(5))
    rates = [0.01, 0.1]
    # The same patch twice: Dask hashes the arguments, by pickling them.
    futures = dask_client.map(failure_rates, [patch, patch], [rates, rates[::-1]])
    distributed.wait(futures, timeout=WAIT)
    assert dask_client.gather(futures) == [failure_rates(patch, rates), failure_rates(patch, rates[::-1])]
    score, returned = dask_client.submit(score_and_patch).result(timeout=WAIT)
    assert returned.x_stabilizers == patch.x_stabilizers and score.iterations == 0


@pytest.mark.parametrize("fault, message", FAULTS)
def test_a_wrapped_fault_in_a_dask_task_reaches_the_client(dask_client, fault, message):
    future = dask_client.submit(FaultsAsErrors(fault), pure=False)
    # The timeout only guards the test: the fault must arrive long before.
    with pytest.raises(RuntimeError) as raised:
        future.result(timeout=WAIT)
    assert_is_the_reported_fault(raised.value, message)
    assert_is_the_fault(raised.value.__cause__, message)


def test_a_dask_sweep_with_a_faulty_point_ends_promptly(dask_client):
    import distributed

    points, faulty, fault = sweep_points()
    qubos, sizes = zip(*points)
    futures = dask_client.map(FaultsAsErrors(ground_energy), qubos, sizes, pure=False)
    with pytest.raises(RuntimeError) as raised:
        futures[faulty].result(timeout=WAIT)
    assert_is_the_reported_fault(raised.value, fault)
    assert_is_the_fault(raised.value.__cause__, fault)
    distributed.wait(futures, timeout=WAIT)
    with pytest.raises(RuntimeError):
        dask_client.gather(futures)  # all done: it raises at once
    outcomes = [f.exception(timeout=WAIT) if f.status == "error" else f.result(timeout=WAIT) for f in futures]
    assert_is_the_reported_fault(outcomes[faulty], fault)
    assert_the_other_points_match_a_local_loop(outcomes, points, faulty)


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
