"""Cut-circuit reconstruction: the cutting identity on a known circuit, bit-for-bit
agreement with the reference on random inputs and under any pool size, and the
ordered ValueErrors."""

import os
import random
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import vesko_core
from reference_cutting import reconstruct_expectation as reference_reconstruct

Counts = vesko_core.cutting.SubcircuitSampleCounts
Coefficient = vesko_core.cutting.SampleCoefficient
reconstruct = vesko_core.cutting.reconstruct_expectation

ROOT = Path(__file__).resolve().parent.parent


def bits(x):
    return x.hex() if x == x else "nan"


def test_bell_state_through_a_cut_cz_gate():
    # Circuit: H on both qubits, CZ, H on qubit 1, measure Z(x)Z: the Bell state, <ZZ> = 1.
    # CZ ~ (S x S) exp(i pi/4 ZZ), and the ZZ rotation decomposes into local operations:
    #   1/2 [I,I] + 1/2 [Z,Z] + 1/2 [M,Sdg] - 1/2 [M,S] + 1/2 [Sdg,M] - 1/2 [S,M]
    # where M is a Z measurement whose outcome bit joins the sub-circuit's register.
    # Sub-circuit A is qubit 0 (H, op, S, measure), B is qubit 1 (H, op, S, H, measure).
    # Counts are the exact outcome distributions over 1000 shots (QPD bit first).
    samples = [  # (coefficient, counts of A, counts of B)
        (0.5, {"0": 500, "1": 500}, {"0": 500, "1": 500}),
        (0.5, {"0": 500, "1": 500}, {"0": 500, "1": 500}),
        (0.5, {"00": 500, "11": 500}, {"0": 1000}),  # M then Z: outcomes agree; S S^-1 H|+> = |0>
        (-0.5, {"00": 500, "11": 500}, {"1": 1000}),  # S S H|+> = |1>
        (0.5, {"0": 500, "1": 500}, {"00": 250, "01": 250, "10": 250, "11": 250}),
        (-0.5, {"0": 500, "1": 500}, {"00": 250, "01": 250, "10": 250, "11": 250}),
    ]
    counts, coefficients = [], []
    for s, (coefficient, a, b) in enumerate(samples):
        coefficients.append(Coefficient(s, coefficient))
        counts += [Counts(s, "A", a, 1000), Counts(s, "B", b, 1000)]
    assert reconstruct(counts, coefficients, ["A", "B"]) == 1.0
    assert reconstruct(list(reversed(counts)), coefficients, ["B", "A"]) == 1.0


@pytest.mark.parametrize(
    ("counts", "coefficients", "labels", "expected"),
    [
        # E = (3 - 1) / 4 = 0.5, times 0.5.
        ([Counts(0, "a", {"00": 3, "01": 1}, 4)], [Coefficient(0, 0.5)], ["a"], 0.25),
        # No samples: the sum starts from -0.0, and counts may be empty.
        ([], [], ["a"], -0.0),
        # An empty histogram gives E = 0.0; the sign follows the factors.
        ([Counts(0, "a", {}, 5)], [Coefficient(0, -2.0)], ["a"], -0.0),
        ([Counts(0, "a", {}, 5)], [Coefficient(0, 2.0)], ["a"], 0.0),
        # A label listed twice enters squared: E = -0.5.
        ([Counts(0, "a", {"1": 3, "0": 1}, 4)], [Coefficient(0, 1.0)], ["a", "a"], 0.25),
        # Two coefficients naming one sample each contribute a term.
        ([Counts(7, "a", {"0": 1}, 1)], [Coefficient(7, 1.5), Coefficient(7, 0.25)], ["a"], 1.75),
        # Unused records, even with shots == 0 or another label, are ignored.
        ([Counts(0, "a", {"0": 2}, 2), Counts(1, "a", {}, 0), Counts(0, "zzz", {}, 0)],
         [Coefficient(0, 3.0)], ["a"], 3.0),
        # The total of the counts is never compared with shots.
        ([Counts(0, "a", {"0": 10}, 4)], [Coefficient(0, 1.0)], ["a"], 2.5),
    ],
)
def test_reconstruction_cases(counts, coefficients, labels, expected):
    assert bits(reconstruct(counts, coefficients, labels)) == bits(expected)


@pytest.mark.parametrize(
    ("bitstring", "sign"),
    [("", 1), ("0", 1), ("1", -1), ("11", 1), ("111", -1), ("1 0", -1), ("x1y1", 1), ("01101", -1),
     ("1" * 8, 1), ("1" * 9, -1), ("0" * 15 + "1", -1), ("1" * 17 + "0" * 7, -1), ("é1ü", -1),
     # The byte 0xB1 (from "ñ") differs from "1" only in its high bit; here it sits in the 8-byte blocks.
     ("ñ1ñ1ñ1ñ", -1)],
)
def test_parity_counts_only_the_digit_one(bitstring, sign):
    assert reconstruct([Counts(0, "c", {bitstring: 3}, 3)], [Coefficient(0, 1.0)], ["c"]) == float(sign)


def random_case(rng, n_samples, labels, max_bits=12):
    counts, coefficients = [], []
    alphabet = "0011 x"
    for s in range(n_samples):
        index = rng.randrange(3 * n_samples + 1)  # sample indices repeat now and then
        coefficients.append(Coefficient(index, rng.choice([rng.uniform(-3, 3), 0.0, -0.0, 1e-300, 2.0**40])))
    for index in {c.sample_index for c in coefficients} | {rng.randrange(10**6) for _ in range(3)}:
        for label in labels:
            histogram = {}
            for _ in range(rng.randrange(0, 20)):
                bitstring = "".join(rng.choice(alphabet) for _ in range(rng.randrange(max_bits + 1)))
                histogram[bitstring] = rng.randrange(0, 1000)
            counts.append(Counts(index, label, histogram, rng.randrange(1, 5000)))
    rng.shuffle(counts)
    return counts, coefficients


@pytest.mark.parametrize("seed", range(6))
def test_matches_reference_bit_for_bit(seed):
    rng = random.Random(seed)
    labels = ["sub" + str(k) for k in range(rng.randrange(1, 4))]
    counts, coefficients = random_case(rng, rng.choice([1, 17, 400]), labels)
    rng.shuffle(labels)
    assert bits(reconstruct(counts, coefficients, labels)) == bits(reference_reconstruct(counts, coefficients, labels))


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="needs CPU affinity")
def test_result_does_not_depend_on_the_pool_size():
    # The same seeded input in a process pinned to one CPU (a pool of one) and in
    # this one (a pool of every CPU); enough samples that the work is split.
    script = textwrap.dedent(
        """
        import random, sys
        import vesko_core
        sys.path.insert(0, sys.argv[1])
        from test_reconstruct import random_case, reconstruct
        counts, coefficients = random_case(random.Random(42), 3000, ["a", "b"])
        print(reconstruct(counts, coefficients, ["a", "b"]).hex())
        """
    )
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    outputs = []
    for cpus in ({0}, None):
        run = subprocess.run([sys.executable, "-c", script, str(ROOT / "tests")], capture_output=True, text=True,
                             env=env, timeout=120, preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
        assert run.returncode == 0, run.stderr
        outputs.append(run.stdout.strip())
    counts, coefficients = random_case(random.Random(42), 3000, ["a", "b"])
    expected = reference_reconstruct(counts, coefficients, ["a", "b"]).hex()
    assert outputs == [expected, expected]


@pytest.mark.parametrize(
    ("counts", "coefficients", "labels", "message"),
    [
        ([], [], [], "subcircuit_labels must not be empty"),
        # Labels are checked before duplicates.
        ([Counts(0, "a", {}, 1), Counts(0, "a", {}, 1)], [], [], "subcircuit_labels must not be empty"),
        # Duplicates are found even where no coefficient looks, and before missing records.
        ([Counts(9, 'q"\\', {}, 1), Counts(9, 'q"\\', {}, 2)], [Coefficient(0, 1.0)], ["a"],
         'duplicate SubcircuitSampleCounts for sample 9 / subcircuit "q\\"\\\\"'),
        # The first missing pair in coefficient order, then label order.
        ([Counts(0, "a", {}, 1)], [Coefficient(0, 1.0), Coefficient(5, 1.0)], ["a", "b\n"],
         'missing SubcircuitSampleCounts for sample 0 / subcircuit "b\\n"'),
        # Missing records are reported before a used record with shots == 0.
        ([Counts(0, "a", {}, 0)], [Coefficient(0, 1.0), Coefficient(1, 1.0)], ["a"],
         'missing SubcircuitSampleCounts for sample 1 / subcircuit "a"'),
        ([Counts(3, "a", {"0": 1}, 1), Counts(3, "b", {}, 0)], [Coefficient(3, 1.0)], ["a", "b"],
         'SubcircuitSampleCounts for sample 3 / subcircuit "b" has shots == 0'),
    ],
)
def test_value_errors_in_check_order(counts, coefficients, labels, message):
    with pytest.raises(ValueError) as error:
        reconstruct(counts, coefficients, labels)
    assert str(error.value) == message


def test_first_zero_shots_record_in_coefficient_order_is_reported():
    # Many failing terms spread over the pool; the first in coefficient order wins.
    n = 5000
    counts = [Counts(k, "a", {"0": 1}, 0 if k % 7 == 3 else 1) for k in range(n)]
    coefficients = [Coefficient(k, 1.0) for k in reversed(range(n))]
    with pytest.raises(ValueError) as error:
        reconstruct(counts, coefficients, ["a"])
    assert str(error.value) == 'SubcircuitSampleCounts for sample 4994 / subcircuit "a" has shots == 0'


@pytest.mark.parametrize(
    ("arguments", "error", "message"),
    [
        (("ab", [], ["a"]), TypeError, "argument 'counts': a str is not accepted where a sequence is expected"),
        (([(0, "a", {}, 1)], [], ["a"]), TypeError,
         "argument 'counts': 'tuple' object cannot be converted to 'SubcircuitSampleCounts'"),
        (([], [Counts(0, "a", {}, 1)], ["a"]), TypeError,
         "argument 'coefficients': 'SubcircuitSampleCounts' object cannot be converted to 'SampleCoefficient'"),
        # Conversion comes before every ValueError.
        (([], [], [1]), TypeError, "argument 'subcircuit_labels': 'int' object cannot be converted to 'PyString'"),
        (([], [], {"a": 1}), TypeError, "argument 'subcircuit_labels': 'dict' object cannot be converted to 'Sequence'"),
    ],
)
def test_argument_conversion_errors(arguments, error, message):
    with pytest.raises(error) as raised:
        reconstruct(*arguments)
    assert str(raised.value) == message


def test_records_are_held_only_for_the_call():
    # Every record taken from the sequence is released, on success and when a later item fails.
    records = [Counts(k, "a", {"1": 1}, 2) for k in range(3)]
    before = [sys.getrefcount(r) for r in records]
    assert reconstruct(records, [Coefficient(1, 4.0)], ["a"]) == -2.0
    with pytest.raises(TypeError):
        reconstruct(records + [None], [], ["a"])
    with pytest.raises(ValueError):
        reconstruct(records, [Coefficient(8, 1.0)], ["a"])
    assert [sys.getrefcount(r) for r in records] == before


def test_counts_dict_changed_after_construction_changes_nothing():
    histogram = {"0": 3, "1": 1}
    record = Counts(0, "a", histogram, 4)
    histogram["1"] = 3
    histogram["11"] = 100
    assert reconstruct([record], [Coefficient(0, 1.0)], ["a"]) == 0.5
    read = record.counts
    read["1"] = 4
    assert reconstruct([record], [Coefficient(0, 1.0)], ["a"]) == 0.5


def test_keywords_and_any_sequences():
    records = (Counts(0, "a", {"0": 1}, 1),)
    assert reconstruct(subcircuit_labels=("a",), coefficients=iter_free_sequence([Coefficient(0, 2.0)]),
                       counts=records) == 2.0


class iter_free_sequence:
    """A user sequence read through __getitem__ only."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, k):
        return self.items[k]
