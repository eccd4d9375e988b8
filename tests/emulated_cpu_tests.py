"""The tests of the vectorised kernels, by the module entry whose kernel each
exercises: .ci/emulated_cpus.sh runs them again on the emulated CPUs whose
kernels the host does not choose. A kernel is vectorised when it picks its
variant with simd::dispatch (src/runtime/simd.hpp); every function and method
bound in a binding file that includes such a kernel's header has its row here,
and tests/test_tool_tables.py names one that has none.

    python3 tests/emulated_cpu_tests.py   # the test ids, one line, for the script
"""

ENERGIES = "tests/test_arrays.py::test_energies_"
EMULATED_CPU_TESTS = {
    "qubo_energy_spectrum": ["tests/test_qubo_energies.py"],
    "exact_ising_norm": ["tests/test_ising_norm.py"],
    "IsingSimulator.solve_exact": ["tests/test_logical_graph.py"],
    "simulate_qubo_runs": ["tests/test_noisy_runs.py"],
    "stoer_wagner_bisect": ["tests/test_graph_partition.py"],
    "run_statevector": ["tests/test_statevector.py"],
    # Not vectorised: in the gate's list from its start.
    "cutting.reconstruct_expectation": ["tests/test_reconstruct.py"],
    # The array module's kernels write into numpy's storage: each array function's
    # tests against vesko_core and the references run too.
    "vesko_core_arrays.qubo_energies": [f"{ENERGIES}are_the_spectrums_energies", f"{ENERGIES}documented_cases",
                                        f"{ENERGIES}of_twenty_variables_in_counter_order"],
    "vesko_core_arrays.qubo_energy_spectrum": ["tests/test_arrays.py::test_spectrum_equals_vesko_core",
                                               "tests/test_arrays.py::test_spectrum_documented_cases"],
    "vesko_core_arrays.simulate_qubo_runs": ["tests/test_arrays.py::test_runs_equal_vesko_core",
                                             "tests/test_arrays.py::test_runs_edge_cases"],
    "vesko_core_arrays.run_statevector": ["tests/test_arrays.py::test_statevector_equals_vesko_core",
                                          "tests/test_arrays.py::test_statevector_documented_cases"],
}


def test_ids():
    return [test for tests in EMULATED_CPU_TESTS.values() for test in tests]


if __name__ == "__main__":
    print(" ".join(test_ids()))
