"""The logical-failure-rate sweep of examples/sweep_dask.py (d = 3 and 5, 20 error
rates) timed side by side: a local loop, a spawn-started process pool and a Dask
LocalCluster of worker processes, each with and without its start-up. Every
result is checked bit for bit against the local loop.

Run: PYTHONPATH=build:python python3 benchmarks/bench_sweep.py [--workers N]
"""

import argparse
import concurrent.futures
import multiprocessing
import os
import runpy
import time
import types
from pathlib import Path

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "sweep_dask.py"


sweep = types.SimpleNamespace(**runpy.run_path(str(EXAMPLE), run_name="sweep_example"))


def rate_of(pair):
    return sweep.logical_failure_rate(*pair)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workers", type=int, default=len(os.sched_getaffinity(0)))
    workers = parser.parse_args().workers
    keys, pairs = sweep.tasks()

    start = time.perf_counter()
    local = sweep.sweep_local(pairs)
    local_seconds = time.perf_counter() - start
    rows = [("local loop", local_seconds, local_seconds)]

    start = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        list(pool.map(rate_of, pairs[:workers]))  # start every worker
        started = time.perf_counter()
        pooled = list(pool.map(rate_of, pairs))
        pool_seconds = time.perf_counter() - started
    rows.append((f"spawn pool, {workers} processes", pool_seconds, time.perf_counter() - start))
    assert sweep.same_bits(pooled, local)

    from dask.distributed import Client, LocalCluster

    start = time.perf_counter()
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(workers)
        started = time.perf_counter()
        distributed = sweep.sweep_dask(client, pairs)
        dask_seconds = time.perf_counter() - started
    rows.append((f"Dask LocalCluster, {workers} processes", dask_seconds, time.perf_counter() - start))
    assert sweep.same_bits(distributed, local)

    print(f"{len(pairs)} logical failure rates (d = 3 and 5, 20 error rates each), bit-identical everywhere")
    print(f"{'':36}{'sweep':>10}{'with start-up':>16}{'speed-up':>10}")
    for name, seconds, total in rows:
        print(f"{name:36}{seconds:9.2f}s{total:15.2f}s{local_seconds / seconds:9.2f}x")


if __name__ == "__main__":
    main()
