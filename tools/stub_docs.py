"""The documentation that the runtime cannot carry, for the type stubs.

The module's own docstrings stay as the contract fixes them: the top module's is
empty, the submodules have none, most classes have only their constructor
signature, and attributes and methods other than StackelbergSolver's and
EquilibriumScore's have none. What a user needs beyond that lives here, and
tools/gen_stubs.py writes it into the .pyi files next to the runtime docstrings.

Keys are dotted paths below vesko_core: "sim.LogicalGraph", "sim.LogicalGraph.variables",
"StackelbergSolver". Every class has an example in EXAMPLES (appended to its class doc);
every example runs as a doctest in tests/test_docstrings.py.
"""

MODULE_DOCS = {
    "vesko_core": """
        Native fast path of vesko: QUBO and Ising kernels, simulation, QEC, analog, cutting.

        Every routine returns the same result, bit for bit, as the package's pure-Python
        reference: enumeration orders, tie-breaks and the order of every floating-point
        sum are fixed. Every call converts its arguments into native copies, computes,
        and returns new Python objects; nothing is kept between calls.

        The top module holds the QUBO and Ising kernels (qubo_energy_spectrum,
        exact_ising_norm, simulate_qubo_runs, qubo_criticality), the co-design step
        (StackelbergSolver, EquilibriumScore), run_statevector, the decoder functions
        build_ecc_lookup_table and logical_failure_probability, stoer_wagner_bisect,
        vrp_qubo_terms and the calibration corrections (apply_detuning_correction,
        apply_coupling_correction, apply_rabi_correction). Four submodules hold the rest:

        - sim: LogicalGraph, Variable, Interaction, the exact solver IsingSimulator and
          QuditSimulator.
        - analog: NeutralAtomCompiler and PhotonicCompiler with their result records
          SpatialCoordinates, RydbergControlParameters and PhotonicGBSParameters, and the
          hardware records ContinuousFieldIR and HardwareDeltaModel.
        - ecc: build_surface_code and SurfaceCodePatch, select_patches, PatchAssignment and
          remap_circuit.
        - cutting: SubcircuitSampleCounts, SampleCoefficient and reconstruct_expectation.

        The submodules are attributes of vesko_core, not importable packages:
        ``from vesko_core import ecc`` and ``vesko_core.ecc.build_surface_code(3)`` work,
        ``import vesko_core.ecc`` does not.

        A QUBO is given as a list of ((i, j), w) tuples, i == j being a linear term; a
        dict {(i, j): w} (for example dimod's ``bqm.to_qubo()[0]`` with integer labels)
        becomes one with ``list(qubo.items())``.

        Size limits raise vesko.exceptions.SizeViolation; argument errors raise TypeError,
        OverflowError or ValueError.
    """,
    "sim": """
        Ising problems over named variables and the simulators.

        LogicalGraph holds Variable and Interaction records; IsingSimulator.solve_exact
        finds a minimum-energy spin assignment of a graph of up to 20 variables by
        enumerating every one. QuditSimulator fixes the interface of the qudit
        simulator. A LogicalGraph is also the input of the compilers in
        vesko_core.analog.

        This is an attribute of vesko_core: use ``from vesko_core import sim``.
    """,
    "analog": """
        Compilation for analog hardware.

        NeutralAtomCompiler places one atom per variable of a LogicalGraph on a square
        grid (SpatialCoordinates) and builds a Rydberg drive schedule
        (RydbergControlParameters). PhotonicCompiler encodes a LogicalGraph for a
        Gaussian boson sampler by the Arrazola-Bromley encoding
        (PhotonicGBSParameters). ContinuousFieldIR and HardwareDeltaModel are plain
        holders of a list of floats; the calibration corrections themselves are the
        top-level functions apply_detuning_correction, apply_coupling_correction and
        apply_rabi_correction.

        This is an attribute of vesko_core: use ``from vesko_core import analog``.
    """,
    "ecc": """
        Surface-code protection of the most critical variables.

        build_surface_code builds a rotated surface-code patch (SurfaceCodePatch);
        select_patches spends a physical-qubit budget on the variables of a criticality
        ranking (PatchAssignment); remap_circuit rewrites a gate list from logical
        variables to physical qubits. The decoder table and the exact logical failure
        rate of a patch are the top-level build_ecc_lookup_table and
        logical_failure_probability.

        This is an attribute of vesko_core: use ``from vesko_core import ecc``.
    """,
    "cutting": """
        Reconstruction of a cut circuit's expectation value.

        SampleCoefficient holds the coefficient of one joint quasi-probability (QPD)
        sample and SubcircuitSampleCounts one measured histogram of one sub-circuit in one
        sample; reconstruct_expectation recombines them into the expectation value of the
        uncut circuit.

        This is an attribute of vesko_core: use ``from vesko_core import cutting``.
    """,
}

DOCS = {
    # sim
    "sim.IsingSimulator": """
        Exhaustive solver of the Ising model held by a LogicalGraph.

        The simulator holds no state; IsingSimulator() takes no arguments.
    """,
    "sim.IsingSimulator.solve_exact": """
        Find a minimum-energy spin assignment of graph by trying every one.

        With n variables, configuration c = 0, 1, ..., 2**n - 1 gives variable k the
        spin +1 when bit k of c is set and -1 otherwise. Its energy starts at +0.0 and
        adds, for each interaction in list order, s_j * (s_i * weight), or s_k * weight
        when both names give the same variable k (a field term). Names are matched
        exactly; when two variables share a name the later one is meant, and an
        interaction naming no variable contributes nothing. The first configuration
        with the smallest energy wins; a NaN energy is never chosen, and if no energy is
        below +inf every spin stays -1.

        Args:
            graph: the LogicalGraph to solve; it is read, not changed.

        Returns:
            A list of n ints, +1 or -1, in the order of graph.variables; [] for a
            graph without variables.

        Raises:
            SizeViolation: if the graph has more than 20 variables.
    """,
    "sim.LogicalGraph": """
        An Ising problem over named variables: Variable and Interaction records.

        LogicalGraph(variables, interactions) copies both sequences; later changes to
        the Python objects passed in do not reach the graph. It is the input of
        IsingSimulator.solve_exact and of the analog compilers.
    """,
    "sim.LogicalGraph.variables": """
        The variables, in order (list of Variable).

        A read returns new copies, so changing the returned list or its items leaves
        the graph unchanged; assigning a sequence of Variable replaces the list with
        copies.
    """,
    "sim.LogicalGraph.interactions": """
        The interactions, in order (list of Interaction).

        A read returns new copies, so changing the returned list or its items leaves
        the graph unchanged; assigning a sequence of Interaction replaces the list with
        copies.
    """,
    "sim.Variable": "A named decision variable of a LogicalGraph.",
    "sim.Variable.name": """
        The variable's name, which interactions refer to (matched exactly, byte for
        byte).
    """,
    "sim.Variable.domain": "The variable's domain, for example 'spin'; stored and returned, never read.",
    "sim.Interaction": """
        A weighted coupling of two variables of a LogicalGraph, named by their names.

        An interaction whose i and j name the same variable is a field (linear) term.
    """,
    "sim.Interaction.i": "Name of the first variable.",
    "sim.Interaction.j": "Name of the second variable.",
    "sim.Interaction.weight": "The coupling strength, a float; assigning converts any number to float.",
    "sim.QuditSimulator": """
        Simulator of num_sites qudits with levels levels each.

        This interface fixes the shape of the result: simulate() returns one outcome per
        site, every outcome 0. levels is stored but not used.
    """,
    "sim.QuditSimulator.simulate": """
        Return one outcome per site: a new list of num_sites zeros.

        Takes no arguments; every call returns an equal, new list.
    """,
    # analog
    "analog.ContinuousFieldIR": """
        A plain holder of a list of floats (the data attribute).

        It has no constructor, and no function of this module makes or reads one:
        calling ContinuousFieldIR() raises TypeError.
    """,
    "analog.ContinuousFieldIR.data": """
        The stored floats. A read returns a new list; assigning a sequence of numbers
        replaces it.
    """,
    "analog.HardwareDeltaModel": """
        A plain holder of a list of floats (the calibration_data attribute).

        It has no constructor, and no function of this module makes or reads one:
        calling HardwareDeltaModel() raises TypeError.
    """,
    "analog.HardwareDeltaModel.calibration_data": """
        The stored floats. A read returns a new list; assigning a sequence of numbers
        replaces it.
    """,
    "analog.RydbergControlParameters": """
        A Rydberg drive schedule with the positions of its atoms.

        NeutralAtomCompiler.generate_rydberg_controls makes one; the constructor takes
        omega and delta as sequences of floats and atom_positions as a sequence of
        SpatialCoordinates, copied without any check (the lengths need not agree). The
        record is read-only.
    """,
    "analog.RydbergControlParameters.omega": "Rabi drive amplitude, one float per time sample (a new list on each read).",
    "analog.RydbergControlParameters.delta": "Detuning, one float per time sample (a new list on each read).",
    "analog.RydbergControlParameters.atom_positions": """
        The atom positions, in stored order (a new list of new SpatialCoordinates on
        each read).
    """,
    "analog.SpatialCoordinates": """
        The position of one atom in the plane, in the length unit of the grid (spacing 5.0).

        Instances come from NeutralAtomCompiler.map_to_spatial_geometry and from
        RydbergControlParameters.atom_positions; the class has no constructor. The
        record is read-only.
    """,
    "analog.SpatialCoordinates.x": "Horizontal coordinate, a float.",
    "analog.SpatialCoordinates.y": "Vertical coordinate, a float.",
    "analog.NeutralAtomCompiler": """
        Compiles a LogicalGraph for a neutral-atom machine: atoms and their drive.

        The compiler holds no state; NeutralAtomCompiler() takes no arguments.
    """,
    "analog.NeutralAtomCompiler.map_to_spatial_geometry": """
        Place one atom per variable of graph on a square grid of spacing 5.0.

        With n variables and side = ceil(sqrt(n)), variable k goes to column k % side
        and row k // side: x = column * 5.0, y = row * 5.0. The grid fills row by row
        from the origin and its last row may be partial. Only the number of variables
        is read.

        Args:
            graph: a LogicalGraph.

        Returns:
            A list of n SpatialCoordinates in the order of graph.variables; [] for a
            graph without variables.
    """,
    "analog.NeutralAtomCompiler.generate_rydberg_controls": """
        Build the Rydberg drive schedule for atoms at coords.

        The schedule has 100 time samples of constant amplitude 1.0 and constant
        detuning 0.5; graph is checked to be a LogicalGraph but not otherwise read.

        Args:
            graph: a LogicalGraph.
            coords: a sequence of SpatialCoordinates (tuples are refused), usually the
                result of map_to_spatial_geometry.

        Returns:
            A RydbergControlParameters with omega = 100 values of 1.0, delta = 100
            values of 0.5 and atom_positions = copies of coords, in order.
    """,
    "analog.PhotonicGBSParameters": """
        Gaussian boson sampler parameters: a weighted adjacency matrix and phases.

        PhotonicCompiler.build_arrazola_bromley_encoding makes one (n x n, symmetric,
        zero diagonal, n phases); the constructor copies a sequence of rows of floats
        and a sequence of floats without any check. The record is read-only.
    """,
    "analog.PhotonicGBSParameters.adjacency_matrix": """
        The weighted adjacency matrix, row and column k belonging to variable k (a new
        list of new row lists on each read).
    """,
    "analog.PhotonicGBSParameters.phases": "One phase per mode, in radians (a new list on each read).",
    "analog.PhotonicCompiler": """
        Compiles a LogicalGraph for a Gaussian boson sampler (Arrazola-Bromley).

        The compiler holds no state; PhotonicCompiler() takes no arguments.
    """,
    "analog.PhotonicCompiler.build_arrazola_bromley_encoding": """
        Encode graph for a Gaussian boson sampler by the Arrazola-Bromley encoding.

        Starting from an n x n zero matrix and n zero phases, the interactions are
        walked in order, their names looked up exactly (the later of two equal names
        wins; an interaction naming no variable is skipped). An interaction between two
        variables a and b writes weight to [a][b] and [b][a]; a self-loop on a sets
        phases[a] = atan(weight). Each write replaces the earlier value; nothing is
        summed, and weights are not scaled.

        Args:
            graph: a LogicalGraph.

        Returns:
            A PhotonicGBSParameters: the symmetric matrix with a zero diagonal, rows in
            variable order, and the n phases.
    """,
    # ecc
    "ecc.SurfaceCodePatch.distance": "The code distance d.",
    "ecc.SurfaceCodePatch.data_qubits": "The data-qubit indices 0, 1, ..., d*d - 1.",
    "ecc.SurfaceCodePatch.x_stabilizers": """
        The X-stabilizer supports (lists of 2 or 4 data-qubit indices), in construction
        order, each in corner order.
    """,
    "ecc.SurfaceCodePatch.z_stabilizers": """
        The Z-stabilizer supports (lists of 2 or 4 data-qubit indices), in construction
        order, each in corner order; the z_stabilizers input of build_ecc_lookup_table
        and logical_failure_probability.
    """,
    "ecc.SurfaceCodePatch.logical_x": "Support of the logical X operator: row 0, that is 0, 1, ..., d - 1.",
    "ecc.SurfaceCodePatch.logical_z": "Support of the logical Z operator: column 0, that is 0, d, ..., (d - 1) * d.",
    "ecc.PatchAssignment.logical_var": "Index of the protected logical variable, taken from the ranking.",
    "ecc.PatchAssignment.distance": "The patch's code distance.",
    "ecc.PatchAssignment.physical_start": """
        First physical qubit of the patch's block, and the qubit remap_circuit puts in
        place of logical_var.
    """,
    "ecc.PatchAssignment.physical_end": """
        One past the last physical qubit of the block: physical_end - physical_start ==
        distance * distance.
    """,
    # cutting
    "cutting.SubcircuitSampleCounts.sample_index": "Index of the joint QPD sample this histogram belongs to.",
    "cutting.SubcircuitSampleCounts.subcircuit_label": "Label of the sub-circuit that was run.",
    "cutting.SubcircuitSampleCounts.counts": """
        Each measured bitstring and its shot count (a new dict on each read; its order
        is not given).
    """,
    "cutting.SubcircuitSampleCounts.shots": "Number of shots, the denominator of the sub-circuit's expectation value.",
    "cutting.SampleCoefficient.sample_index": "Index of the joint QPD sample.",
    "cutting.SampleCoefficient.coefficient": "The sample's real coefficient.",
}

EXAMPLES = {
    "StackelbergSolver": """
        Example:
            >>> import vesko_core
            >>> solver = vesko_core.StackelbergSolver(0.9, 10, 0.5)
            >>> strength, score = solver.solve(
            ...     confidences=[0.6, 0.8], best_energies=[-3.0, -4.0],
            ...     second_best_energies=[-1.0, -1.0], chain_break_fractions=[0.1, 0.0],
            ...     current_chain_strength=1.0)
            >>> strength
            1.096875
            >>> score
            EquilibriumScore(kappa=0.6900, confidence=0.8000, energy_gap=3.0000, kappa_std=0.0750, iterations=1)
    """,
    "EquilibriumScore": """
        Example:
            >>> import vesko_core
            >>> _, score = vesko_core.StackelbergSolver(0.9, 10, 0.5).solve([0.6], [-3.0], [-1.0], [0.1], 1.0)
            >>> score.iterations, round(score.kappa, 4), score.energy_gap
            (0, 0.54, 2.0)
            >>> vesko_core.EquilibriumScore()
            Traceback (most recent call last):
              ...
            TypeError: No constructor defined for EquilibriumScore
    """,
    "sim.IsingSimulator": """
        Example:
            >>> from vesko_core import sim
            >>> graph = sim.LogicalGraph(
            ...     [sim.Variable("a", "spin"), sim.Variable("b", "spin")],
            ...     [sim.Interaction("a", "b", 1.0)])
            >>> sim.IsingSimulator().solve_exact(graph)
            [1, -1]
    """,
    "sim.LogicalGraph": """
        Example:
            >>> from vesko_core import sim
            >>> graph = sim.LogicalGraph([sim.Variable("a", "spin")], [])
            >>> graph.variables.append(sim.Variable("b", "spin"))  # changes a copy only
            >>> [v.name for v in graph.variables]
            ['a']
            >>> graph.interactions = [sim.Interaction("a", "a", 2.0)]
            >>> sim.IsingSimulator().solve_exact(graph)
            [-1]
    """,
    "sim.Variable": """
        Example:
            >>> from vesko_core import sim
            >>> v = sim.Variable("x0", domain="spin")
            >>> v.name = "x1"
            >>> v.name, v.domain
            ('x1', 'spin')
    """,
    "sim.Interaction": """
        Example:
            >>> from vesko_core import sim
            >>> coupling = sim.Interaction("a", "b", weight=2)
            >>> coupling.i, coupling.j, coupling.weight
            ('a', 'b', 2.0)
    """,
    "sim.QuditSimulator": """
        Example:
            >>> from vesko_core import sim
            >>> sim.QuditSimulator(levels=3, num_sites=4).simulate()
            [0, 0, 0, 0]
    """,
    "analog.ContinuousFieldIR": """
        Example:
            >>> from vesko_core import analog
            >>> analog.ContinuousFieldIR()
            Traceback (most recent call last):
              ...
            TypeError: No constructor defined for ContinuousFieldIR
    """,
    "analog.HardwareDeltaModel": """
        Example:
            >>> from vesko_core import analog
            >>> analog.HardwareDeltaModel()
            Traceback (most recent call last):
              ...
            TypeError: No constructor defined for HardwareDeltaModel
    """,
    "analog.RydbergControlParameters": """
        Example:
            >>> from vesko_core import analog, sim
            >>> graph = sim.LogicalGraph([sim.Variable("a", "spin"), sim.Variable("b", "spin")], [])
            >>> compiler = analog.NeutralAtomCompiler()
            >>> positions = compiler.map_to_spatial_geometry(graph)
            >>> controls = compiler.generate_rydberg_controls(graph, positions)
            >>> len(controls.omega), controls.omega[0], controls.delta[0]
            (100, 1.0, 0.5)
            >>> custom = analog.RydbergControlParameters([1.0, 0.5], [0.0, 0.2], positions)
            >>> [(p.x, p.y) for p in custom.atom_positions]
            [(0.0, 0.0), (5.0, 0.0)]
    """,
    "analog.SpatialCoordinates": """
        Example:
            >>> from vesko_core import analog, sim
            >>> graph = sim.LogicalGraph([sim.Variable(name, "spin") for name in "abc"], [])
            >>> [(p.x, p.y) for p in analog.NeutralAtomCompiler().map_to_spatial_geometry(graph)]
            [(0.0, 0.0), (5.0, 0.0), (0.0, 5.0)]
    """,
    "analog.NeutralAtomCompiler": """
        Example:
            >>> from vesko_core import analog, sim
            >>> graph = sim.LogicalGraph([sim.Variable(str(k), "spin") for k in range(5)], [])
            >>> compiler = analog.NeutralAtomCompiler()
            >>> positions = compiler.map_to_spatial_geometry(graph)  # a 3 x 3 grid, partly filled
            >>> [(p.x, p.y) for p in positions]
            [(0.0, 0.0), (5.0, 0.0), (10.0, 0.0), (0.0, 5.0), (5.0, 5.0)]
            >>> len(compiler.generate_rydberg_controls(graph, positions).atom_positions)
            5
    """,
    "analog.PhotonicGBSParameters": """
        Example:
            >>> from vesko_core import analog
            >>> params = analog.PhotonicGBSParameters([[0.0, 0.5], [0.5, 0.0]], [0.0, 0.1])
            >>> params.adjacency_matrix, params.phases
            ([[0.0, 0.5], [0.5, 0.0]], [0.0, 0.1])
    """,
    "analog.PhotonicCompiler": """
        Example:
            >>> from vesko_core import analog, sim
            >>> graph = sim.LogicalGraph(
            ...     [sim.Variable("a", "spin"), sim.Variable("b", "spin"), sim.Variable("c", "spin")],
            ...     [sim.Interaction("a", "c", 2.5), sim.Interaction("b", "b", 1.0)])
            >>> params = analog.PhotonicCompiler().build_arrazola_bromley_encoding(graph)
            >>> params.adjacency_matrix
            [[0.0, 0.0, 2.5], [0.0, 0.0, 0.0], [2.5, 0.0, 0.0]]
            >>> params.phases  # atan(1.0) on the self-loop of b
            [0.0, 0.7853981633974483, 0.0]
    """,
    "ecc.SurfaceCodePatch": """
        Example:
            >>> from vesko_core import ecc
            >>> patch = ecc.build_surface_code(3)
            >>> patch
            SurfaceCodePatch(distance=3, data_qubits=9)
            >>> patch.z_stabilizers
            [[1, 2], [0, 3, 1, 4], [4, 7, 5, 8], [6, 7]]
            >>> patch.logical_x, patch.logical_z
            ([0, 1, 2], [0, 3, 6])
    """,
    "ecc.PatchAssignment": """
        Example:
            >>> from vesko_core import ecc
            >>> first, second = ecc.select_patches([(4, 9.0), (1, 5.0), (7, 2.0)], 20, 3)
            >>> first
            PatchAssignment(logical_var=4, distance=3, physical_qubits=0..9)
            >>> second.physical_start, second.physical_end
            (9, 18)
    """,
    "cutting.SubcircuitSampleCounts": """
        Example:
            >>> from vesko_core import cutting
            >>> record = cutting.SubcircuitSampleCounts(0, "A", {"00": 3, "11": 1}, 4)
            >>> record
            SubcircuitSampleCounts(sample_index=0, subcircuit_label="A", shots=4)
            >>> sorted(record.counts.items())
            [('00', 3), ('11', 1)]
    """,
    "cutting.SampleCoefficient": """
        Example:
            >>> from vesko_core import cutting
            >>> cutting.SampleCoefficient(3, 1.0)
            SampleCoefficient(sample_index=3, coefficient=1)
            >>> cutting.SampleCoefficient(sample_index=3, coefficient=-0.5).coefficient
            -0.5
    """,
}
