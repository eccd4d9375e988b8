// The docstring of simulate_qubo_runs, which both modules' declarations take: vesko_core's
// as it is, vesko_core_arrays's with the blocks its numpy results change.
#pragma once

namespace vesko::py::docs {

// The flip rule, draw order and summation order stated here are those of simulate_runs_into and
// SplitMix64, so they change together. Since u lies in [0, 1) and the test is strict, a
// noise_level of 0 cannot flip even when u is 0, while 1 flips on every draw; a NaN compares false
// and flips nothing. A base byte of 3 flips to (1 - 3) % 256 = 254. In the example, run 0 flips
// only variable 1, and [1, 1] scores -1 - 1 + 2 = 0; the other two runs keep [1, 0] and score -1.
// Without terms each energy stays -0.0.
inline constexpr char simulate_qubo_runs[] =
    "simulate_qubo_runs(qubo, base_bits, n_runs, noise_level, seed)\n--\n\n"
    "Simulates n_runs noisy hardware runs of a QUBO around one known assignment.\n\n"
    "Every run starts from base_bits and flips each variable independently with\n"
    "probability noise_level; the noisy assignment is scored with the QUBO energy.\n"
    "The flips come from one SplitMix64 stream whose state starts at seed: runs are\n"
    "drawn one after another and, within a run, variables in index order, one draw\n"
    "u = (z >> 11) * 2**-53 per (run, variable) pair whatever noise_level is. A variable\n"
    "with base value b becomes (1 - b) % 256 when noise_level > u (so 0 and 1 swap,\n"
    "noise_level <= 0 never flips and >= 1 always flips). The first m runs therefore do\n"
    "not depend on how many runs follow. This is the hot path of the package's\n"
    "validator inside the co-design loop.\n\n"
    "The energy of a run is the sum over the terms, in list order and starting from\n"
    "-0.0, of x_j * (x_i * w); a term with i == j contributes w * x_i * x_i. Energies\n"
    "are evaluated on the shared thread pool; the result never depends on its size.\n\n"
    "Args:\n"
    "    qubo: sequence of ((i, j), w) tuples; i and j index base_bits.\n"
    "    base_bits: sequence of ints in 0..255 (normally 0/1), one per variable.\n"
    "    n_runs: number of runs.\n"
    "    noise_level: flip probability (no range check).\n"
    "    seed: initial state of the stream.\n\n"
    "Returns:\n"
    "    (assignments, energies): n_runs lists of len(base_bits) ints, and the n_runs\n"
    "    energies, both in run order.\n\n"
    "Raises:\n"
    "    MemoryError: if the runs cannot fit in memory.\n"
    "    A term index at or above len(base_bits) is an internal fault, reported when\n"
    "    there is at least one run to evaluate.\n"
    "\n"
    "Example:\n"
    "    >>> import vesko_core\n"
    "    >>> qubo = [((0, 0), -1.0), ((1, 1), -1.0), ((0, 1), 2.0)]\n"
    "    >>> vesko_core.simulate_qubo_runs(qubo, [1, 0], n_runs=3, noise_level=0.2, seed=7)\n"
    "    ([[1, 1], [1, 0], [1, 0]], [0.0, -1.0, -1.0])\n";

}  // namespace vesko::py::docs
