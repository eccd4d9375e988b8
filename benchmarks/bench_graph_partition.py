"""Times stoer_wagner_bisect on random dense graphs against networkx.stoer_wagner,
igraph's mincut (when installed) and the pure-Python reference, in one run.

Run: PYTHONPATH=build:python python3 benchmarks/bench_graph_partition.py
Target: at most 10 ms at 200 nodes.
"""

import os
import random
import sys

import networkx as nx
import vesko_core

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
sys.path.insert(0, os.path.dirname(__file__))
from _timing import best_of, ms  # noqa: E402
from reference_graph_partition import stoer_wagner_bisect as reference_bisect  # noqa: E402

try:
    import igraph
except ImportError:
    igraph = None


def dense_graph(n, seed):
    rng = random.Random(seed)
    return [(i, j, rng.random()) for i in range(n) for j in range(i + 1, n)]


def main():
    for n in (100, 200, 400):
        edges = dense_graph(n, n)
        native = best_of(lambda: vesko_core.stoer_wagner_bisect(edges, n), 7)
        cut, side = vesko_core.stoer_wagner_bisect(edges, n)
        print(f"n = {n}, {len(edges)} edges: native {ms(native)} (cut {cut:.6f}, side of {len(side)})")

        conversion = best_of(lambda: _convert_only(edges), 7)
        print(f"  of which argument conversion {ms(conversion)}")

        graph = nx.Graph()
        graph.add_weighted_edges_from(edges)
        peer = best_of(lambda: nx.stoer_wagner(graph), 1)
        print(f"  networkx.stoer_wagner {ms(peer)}   speed-up {peer / native:8.0f}x   "
              f"cut {nx.stoer_wagner(graph)[0]:.6f}")
        if igraph is not None:
            g = igraph.Graph(n=n, edges=[(i, j) for i, j, _ in edges])
            weights = [w for _, _, w in edges]
            peer = best_of(lambda: g.mincut(capacity=weights), 5)
            print(f"  igraph mincut {ms(peer)}   native/igraph {native / peer:6.2f}   "
                  f"cut {g.mincut(capacity=weights).value:.6f}")
        else:
            print("  igraph not installed")
        if n == 100:
            python = best_of(lambda: reference_bisect(edges, n), 1)
            print(f"  pure-Python reference {ms(python)}   speed-up {python / native:8.0f}x")


def _convert_only(edges):
    # n_nodes = 1 is refused right after conversion, before any work.
    try:
        vesko_core.stoer_wagner_bisect(edges, 1)
    except ValueError:
        pass


if __name__ == "__main__":
    main()
