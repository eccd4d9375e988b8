"""Reconstruction of a cut circuit's expectation value.

SampleCoefficient holds the coefficient of one joint quasi-probability (QPD)
sample and SubcircuitSampleCounts one measured histogram of one sub-circuit in one
sample; reconstruct_expectation recombines them into the expectation value of the
uncut circuit.

This is an attribute of vesko_core: use ``from vesko_core import cutting``.
"""

from collections.abc import Sequence
from typing import SupportsIndex, final

from . import _Float

__all__ = ["SubcircuitSampleCounts", "SampleCoefficient", "reconstruct_expectation"]

@final
class SubcircuitSampleCounts:
    """One measured count histogram: one sub-circuit, run on real hardware, for one joint QPD sample.

    counts maps each measured bitstring (the sub-circuit's classical registers, observable
    measurements and QPD measurements concatenated) to its shot count; shots is the
    denominator of the sub-circuit's expectation value. Only the parity of the whole
    bitstring is used: the parities of two concatenated registers multiply, so it
    reproduces the product of the QPD factor and the observable outcome that
    qiskit_addon_cutting's reconstruct_expectation_values uses. The record is immutable.

    Example:
        >>> from vesko_core import cutting
        >>> record = cutting.SubcircuitSampleCounts(0, "A", {"00": 3, "11": 1}, 4)
        >>> record
        SubcircuitSampleCounts(sample_index=0, subcircuit_label="A", shots=4)
        >>> sorted(record.counts.items())
        [('00', 3), ('11', 1)]
    """

    def __new__(
        cls, sample_index: SupportsIndex, subcircuit_label: str, counts: dict[str, int], shots: SupportsIndex
    ) -> SubcircuitSampleCounts: ...
    @property
    def sample_index(self) -> int:
        """Index of the joint QPD sample this histogram belongs to."""
    @property
    def subcircuit_label(self) -> str:
        """Label of the sub-circuit that was run."""
    @property
    def counts(self) -> dict[str, int]:
        """Each measured bitstring and its shot count (a new dict on each read; its order
        is not given).
        """
    @property
    def shots(self) -> int:
        """Number of shots, the denominator of the sub-circuit's expectation value."""

@final
class SampleCoefficient:
    """The real coefficient of one joint QPD sample, as generate_cutting_experiments returns it
    (the first item of each (coefficient, weight type) pair). The record is immutable.

    Example:
        >>> from vesko_core import cutting
        >>> cutting.SampleCoefficient(3, 1.0)
        SampleCoefficient(sample_index=3, coefficient=1)
        >>> cutting.SampleCoefficient(sample_index=3, coefficient=-0.5).coefficient
        -0.5
    """

    def __new__(cls, sample_index: SupportsIndex, coefficient: _Float) -> SampleCoefficient: ...
    @property
    def sample_index(self) -> int:
        """Index of the joint QPD sample."""
    @property
    def coefficient(self) -> float:
        """The sample's real coefficient."""

def reconstruct_expectation(
    counts: Sequence[SubcircuitSampleCounts],
    coefficients: Sequence[SampleCoefficient],
    subcircuit_labels: Sequence[str],
) -> float:
    """Recombine a cut circuit's sub-circuit counts into the uncut expectation value.

    Uses the cutting identity of qiskit_addon_cutting.reconstruct_expectation_values:

        expectation = sum over samples s of coefficient(s) * prod over sub-circuits c of E(c, s)

    where E(c, s) = (sum of +count for even-parity bitstrings and -count for odd ones) / shots
    of the histogram of sub-circuit c in sample s; a bitstring's parity is its number of
    '1' characters modulo 2, every other character being ignored. The factors of a term
    are multiplied in the order of subcircuit_labels, and the terms are added from -0.0
    in the order of coefficients, so the result does not depend on the number of threads.

    subcircuit_labels must list every sub-circuit that takes part in the cut circuit, and
    each pair (coefficient's sample index, label) must be matched by exactly one
    SubcircuitSampleCounts in counts. A missing or duplicate histogram raises ValueError
    instead of contributing zero; records that no coefficient uses are ignored apart from
    the duplicate check. The outer sum over samples is evaluated in parallel on the shared
    thread pool.

    Args:
        counts: sequence of SubcircuitSampleCounts.
        coefficients: sequence of SampleCoefficient, one per joint QPD sample.
        subcircuit_labels: sequence of str, the labels of the participating sub-circuits.

    Returns:
        The expectation value as a float.

    Raises:
        ValueError: checked in this order: subcircuit_labels is empty; two records share
            a (sample index, label); a (sample index, label) a coefficient needs has no
            record; a record that is used has shots == 0.

    Example:
        >>> from vesko_core import cutting
        >>> counts = [cutting.SubcircuitSampleCounts(0, "A", {"0": 3, "1": 1}, 4),
        ...           cutting.SubcircuitSampleCounts(0, "B", {"00": 2, "01": 2}, 4),
        ...           cutting.SubcircuitSampleCounts(1, "A", {"1": 4}, 4),
        ...           cutting.SubcircuitSampleCounts(1, "B", {"11": 4}, 4)]
        >>> coefficients = [cutting.SampleCoefficient(0, 0.5), cutting.SampleCoefficient(1, -0.5)]
        >>> # sample 0 adds 0.5 * (0.5 * 0.0), sample 1 adds -0.5 * (-1.0 * 1.0)
        >>> cutting.reconstruct_expectation(counts, coefficients, ["A", "B"])
        0.5
    """
