"""Logical failure rate against physical error rate for surface-code patches of
distance 3 and 5, swept over 20 error rates on a Dask cluster.

By default the sweep runs on a Dask LocalCluster of worker processes on this
machine; with --scheduler ADDRESS it runs on an existing cluster instead (every
worker needs vesko_core installed). The patches travel to the workers as
pickled objects; the results are printed as a table, plotted with matplotlib,
and checked bit for bit against the same computation in a local loop.

    python examples/sweep_dask.py [--scheduler tcp://host:8786] [--workers N] [--plot PATH]

Functions shipped to workers refer to vesko_core by its module path
(vesko_core.logical_failure_probability, vesko_core.ecc.build_surface_code):
the submodules are attributes of vesko_core, not importable modules, so a
function that names a bare `ecc` cannot be unpickled on a worker.

Every task runs inside FaultsAsErrors: vesko_core's internal-error exception
derives from BaseException, which Dask (like multiprocessing.Pool) treats as
fatal, so without the wrapper a faulty task would leave the client waiting.
"""

import argparse
import functools
import sys
import time

import vesko_core
from _vesko_core import InternalError

DISTANCES = (3, 5)
N_RATES = 20
LOWEST_RATE = 1e-3
HIGHEST_RATE = 0.2


def error_rates(count=N_RATES, lowest=LOWEST_RATE, highest=HIGHEST_RATE):
    """`count` physical error rates spaced evenly on a log scale."""
    return [lowest * (highest / lowest) ** (k / (count - 1)) for k in range(count)]


def logical_failure_rate(patch, physical_error_rate):
    """The exact logical failure rate of `patch`; runs on a worker."""
    return vesko_core.logical_failure_probability(
        len(patch.data_qubits), patch.z_stabilizers, patch.logical_z, physical_error_rate
    )


class FaultsAsErrors:
    """Runs `task`; an internal fault of vesko_core leaves it as a RuntimeError
    chained to the fault, which worker pools hand back to the caller. Every
    other exception passes through untouched."""

    def __init__(self, task):
        self.task = task
        functools.update_wrapper(self, task)  # Dask names the tasks after it

    def __call__(self, *args, **kwargs):
        try:
            return self.task(*args, **kwargs)
        except InternalError as fault:
            raise RuntimeError(f"vesko_core internal fault: {fault}") from fault


def tasks(distances=DISTANCES, rates=None):
    """(patch, rate) pairs, distance by distance, and their (distance, rate) keys."""
    rates = error_rates() if rates is None else rates
    patches = [vesko_core.ecc.build_surface_code(d) for d in distances]
    pairs = [(patch, p) for patch in patches for p in rates]
    keys = [(d, p) for d in distances for p in rates]
    return keys, pairs


def sweep_local(pairs):
    return [logical_failure_rate(patch, p) for patch, p in pairs]


def sweep_dask(client, pairs):
    patches, rates = zip(*pairs)
    # The patches are arguments, so they are pickled and shipped with the tasks.
    futures = client.map(FaultsAsErrors(logical_failure_rate), patches, rates)
    return client.gather(futures)


def same_bits(a, b):
    """Equal as doubles, bit for bit (NaN equal to NaN)."""
    return len(a) == len(b) and all(x.hex() == y.hex() for x, y in zip(a, b))


def table(keys, results, distances=DISTANCES):
    by_key = dict(zip(keys, results))
    rates = sorted({p for _, p in keys})
    lines = ["physical p  " + "".join(f"  P_L(d={d})".rjust(16) for d in distances)]
    for p in rates:
        lines.append(f"{p:10.3e}  " + "".join(f"{by_key[d, p]:16.6e}" for d in distances))
    return "\n".join(lines)


def plot(keys, results, path, distances=DISTANCES):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    by_key = dict(zip(keys, results))
    rates = sorted({p for _, p in keys})
    figure, axes = plt.subplots(figsize=(6, 4.5))
    for d in distances:
        axes.loglog(rates, [by_key[d, p] for p in rates], marker="o", label=f"d = {d}")
    axes.loglog(rates, rates, linestyle="--", color="grey", label="unencoded")
    axes.set_xlabel("physical error rate p")
    axes.set_ylabel("logical failure rate")
    axes.set_title("Rotated surface code, lookup decoder, bit-flip noise")
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def connect(scheduler, workers):
    """A client of the cluster at `scheduler`, or of a new LocalCluster of worker processes."""
    from dask.distributed import Client, LocalCluster

    if scheduler:
        return Client(scheduler), None
    # One thread per worker: the kernels hold the interpreter lock while they run.
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None)
    return Client(cluster), cluster


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", metavar="ADDRESS", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=None, help="worker processes of the local cluster")
    parser.add_argument("--plot", metavar="PATH", default="logical_failure_rate.png", help="where to save the plot")
    args = parser.parse_args(argv)

    keys, pairs = tasks()
    client, cluster = connect(args.scheduler, args.workers)
    try:
        start = time.perf_counter()
        distributed = sweep_dask(client, pairs)
        dask_seconds = time.perf_counter() - start
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    start = time.perf_counter()
    local = sweep_local(pairs)
    local_seconds = time.perf_counter() - start

    print(table(keys, distributed))
    plot(keys, distributed, args.plot)
    print(f"\nplot saved to {args.plot}")
    print(f"dask: {dask_seconds:.2f} s, local loop: {local_seconds:.2f} s")
    if not same_bits(distributed, local):
        print("MISMATCH: the cluster's results differ from the local loop", file=sys.stderr)
        return 1
    print("cluster results equal the local loop bit for bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
