"""The small record classes: cutting records with their text forms, and the qudit simulator."""

import math
import random
import struct
from decimal import Decimal

import pytest

import vesko_core

Counts = vesko_core.cutting.SubcircuitSampleCounts
Coefficient = vesko_core.cutting.SampleCoefficient
QuditSimulator = vesko_core.sim.QuditSimulator


def float_text(x):
    """Shortest round-trip digits, positional, no fraction when whole."""
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    if x == 0:
        return "-0" if math.copysign(1.0, x) < 0 else "0"
    return format(Decimal(repr(x)).normalize(), "f")


@pytest.mark.parametrize(
    ("value", "text"),
    [
        (1.0, "1"),
        (-0.5, "-0.5"),
        (0.1, "0.1"),
        (1e21, "1" + "0" * 21),
        (1e-7, "0.0000001"),
        (5e-324, "0." + "0" * 323 + "5"),
        (-0.0, "-0"),
        (float("nan"), "NaN"),
        (float("inf"), "inf"),
        (float("-inf"), "-inf"),
        (123456789012345680000.0, "123456789012345680000"),
    ],
)
def test_coefficient_repr_uses_float_text(value, text):
    assert repr(Coefficient(3, value)) == f"SampleCoefficient(sample_index=3, coefficient={text})"


def test_float_text_on_random_doubles():
    rng = random.Random(7)
    for _ in range(3000):
        value = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        assert repr(Coefficient(0, value)) == f"SampleCoefficient(sample_index=0, coefficient={float_text(value)})"


@pytest.mark.parametrize(
    ("label", "shown"),
    [
        ("abc", '"abc"'),
        ("", '""'),
        ("it's", '"it\'s"'),
        ('say "hi"\\', '"say \\"hi\\"\\\\"'),
        ("\0\t\r\n", '"\\0\\t\\r\\n"'),
        ("\x07\x7f", '"\\u{7}\\u{7f}"'),
        ("é", '"é"'),  # precomposed: printable
        ("e\u0301", '"e\\u{301}"'),  # combining accent: Grapheme_Extend
        # Grapheme_Extend beyond the combining classes: Mn and Me of class 0, and
        # Other_Grapheme_Extend letters of categories Mc and Lm.
        ("\u034f\u20dd", '"\\u{34f}\\u{20dd}"'),
        ("\u09be\uff9e\U0001d165", '"\\u{9be}\\u{ff9e}\\u{1d165}"'),
        ("\u0903\uff9d", '"\u0903\uff9d"'),  # Mc and Lm without the property are printable
        ("a b", '"a b"'),
        ("a\u00a0b\u3000", '"a\\u{a0}b\\u{3000}"'),  # Zs other than the ASCII space
        ("\u200d\u2028\u2029", '"\\u{200d}\\u{2028}\\u{2029}"'),  # Cf, Zl, Zp
        ("\ue000\U0010fffd", '"\\u{e000}\\u{10fffd}"'),  # private use
        ("\u0378", '"\\u{378}"'),  # unassigned
        ("😀한字", '"😀한字"'),
        ("\U000e0061", '"\\u{e0061}"'),  # a tag character (Cf)
    ],
)
def test_counts_repr_quotes_the_label(label, shown):
    record = Counts(0, label, {}, 0)
    assert repr(record) == f"SubcircuitSampleCounts(sample_index=0, subcircuit_label={shown}, shots=0)"
    assert record.subcircuit_label == label


def test_counts_record_round_trip():
    record = Counts(2**64 - 1, "sub", {"0101": 7, "1": 0, "x y": 2**64 - 1}, 12)
    assert (record.sample_index, record.subcircuit_label, record.shots) == (2**64 - 1, "sub", 12)
    assert record.counts == {"0101": 7, "1": 0, "x y": 2**64 - 1}
    assert repr(record) == f'SubcircuitSampleCounts(sample_index={2**64 - 1}, subcircuit_label="sub", shots=12)'


def test_record_docstrings_and_signatures():
    assert Counts.__text_signature__ == "(sample_index, subcircuit_label, counts, shots)"
    assert Coefficient.__text_signature__ == "(sample_index, coefficient)"
    assert "QPD" in Counts.__doc__ and "QPD" in Coefficient.__doc__


@pytest.mark.parametrize(("levels", "num_sites", "expected"), [(3, 4, [0, 0, 0, 0]), (0, 2, [0, 0]), (7, 2, [0, 0]), (5, 0, [])])
def test_qudit_simulator_outcomes(levels, num_sites, expected):
    simulator = QuditSimulator(levels, num_sites)
    first = simulator.simulate()
    assert first == expected
    assert simulator.simulate() is not first


def test_qudit_simulator_refuses_arguments_and_huge_results():
    with pytest.raises(TypeError):
        QuditSimulator(2, 2).simulate(1)
    with pytest.raises(MemoryError):
        QuditSimulator(2, 2**63).simulate()
