"""StackelbergSolver and EquilibriumScore: the worked example, the scoring rules
bit for bit against the reference, the class surface and the faults."""

import math

import pytest

import reference_stackelberg as ref
import vesko_core
from helpers import float_bits
from surface import InternalError

Solver = vesko_core.StackelbergSolver
HISTORY = ([0.8, 0.6, 0.9], [-10.0, -10.0, -12.0], [-8.0, -9.5, -7.0], [0.1, 0.3, 0.0])


def fields(score):
    return (score.kappa, score.confidence, score.energy_gap, score.kappa_std, score.iterations)


def test_worked_example():
    strength, score = Solver(0.9, 10, 0.1).solve(*HISTORY, 2.0)
    assert strength == 2.0118062260616125
    assert repr(score) == (
        "EquilibriumScore(kappa=0.8000, confidence=0.9000, energy_gap=5.0000, kappa_std=0.1410, iterations=2)"
    )
    assert fields(score) == (0.8, 0.9, 5.0, 0.1409688696919367, 2)
    single = Solver(0.9, 10, 0.1).solve([0.8], [-10.0], [-8.0], [0.1], 2.0)
    assert single[0] == 2.072 and single[1].kappa == 0.64 and single[1].kappa_std == 0.0


@pytest.mark.parametrize(
    "confidence, text",
    [
        (0.03125, "0.0312"),  # exact halves go to the even digit
        (0.09375, "0.0938"),
        (0.00015, "0.0001"),  # the double lies just below the half its shortest digits suggest
        (1.00005, "1.0001"),  # and this one just above
        (2.00005, "2.0000"),
        (-1e-9, "-0.0000"),  # a negative value keeps its sign when it rounds to zero
        (-0.0, "-0.0000"),
        (1e22, "10000000000000000000000.0000"),  # never an exponent
        (math.inf, "inf"),
        (-math.inf, "-inf"),
        (math.nan, "NaN"),
    ],
)
def test_repr_writes_doubles_with_four_decimals(confidence, text):
    # The confidence is reported unchanged, so it carries any double into the text.
    _, score = Solver(0.9, 1, 0.1).solve([confidence], [-1.0], [-1.0], [1.0], 1.0)
    kappa = "NaN" if math.isnan(confidence) else format(score.kappa, ".4f")
    assert repr(score) == (
        f"EquilibriumScore(kappa={kappa}, confidence={text}, energy_gap=0.0000, kappa_std=0.0000, iterations=0)"
    )


@pytest.mark.parametrize("best, second, gap", [(0.0, math.inf, "inf"), (math.inf, math.inf, "NaN")])
def test_repr_of_infinite_and_undefined_gaps(best, second, gap):
    _, score = Solver(0.9, 1, 0.1).solve([0.5], [best], [second], [0.0], 1.0)
    assert repr(score) == (
        f"EquilibriumScore(kappa=0.7500, confidence=0.5000, energy_gap={gap}, kappa_std=0.0000, iterations=0)"
    )


@pytest.mark.parametrize(
    "history, target, expected_kappa, expected_iteration",
    [
        (([0.5, 0.5], [0.0, 0.0], [1.0, 1.0], [0.0, 0.0]), 0.9, None, 1),  # equal kappas: the later wins
        (([0.2], [0.0], [0.0], [-0.5]), 0.9, 0.1 + 0.2, 0),  # break fraction -0.5 counts as 0
        (([0.2], [0.0], [0.0], [1.7]), 0.9, 0.1, 0),  # 1.7 counts as 1
        (([3.0], [0.0], [0.0], [1.0]), 0.9, 1.0, 0),  # clamped to 1
        (([-3.0], [0.0], [0.0], [0.0]), 0.9, 0.0, 0),  # clamped to 0
        (([0.0], [0.0], [25.0], [1.0]), 0.9, 0.3, 0),  # gap 25 counts as g = 1
        (([0.0], [math.inf], [math.inf], [1.0]), 0.9, 0.3, 0),  # NaN gap counts as g = 1
        (([math.nan], [0.0], [0.0], [0.0]), 0.9, math.nan, 0),  # a single NaN needs no ordering
    ],
)
def test_scoring_rules(history, target, expected_kappa, expected_iteration):
    _, score = Solver(target, 1, 0.1).solve(*history, 1.0)
    if expected_kappa is not None:
        assert float_bits(score.kappa) == float_bits(expected_kappa)
    assert score.iterations == expected_iteration


def test_gap_is_reported_uncapped_and_strength_unchanged_at_target():
    strength, score = Solver(0.3, 1, 0.1).solve([0.0], [0.0], [25.0], [1.0], 1.75)
    assert score.energy_gap == 25.0 and score.kappa == 0.3 and strength == 1.75


@pytest.mark.parametrize("target, confidence, expected", [(math.nan, 0.8, 2.072), (0.5, math.nan, math.nan)])
def test_a_nan_target_or_kappa_never_counts_as_reached(target, confidence, expected):
    strength, _ = Solver(target, 1, 0.1).solve([confidence], [-10.0], [-8.0], [0.1], 2.0)
    assert float_bits(strength) == float_bits(expected)


def test_oscillating_kappa_gets_a_tenth_of_the_step():
    # kappas 0 and 1: sigma 0.5 >= 0.18, so the penalty is 0.9.
    strength, score = Solver(2.0, 1, 1.0).solve([-5.0, 5.0], [0.0, 0.0], [0.0, 0.0], [1.0, 0.0], 1.0)
    assert score.kappa_std == 0.5 and score.kappa == 1.0
    assert strength == 1.0 * (((1.0 - 1.0) * (1.0 * (1.0 - 0.9))) + 1.0)


def test_matches_reference(rng):
    for _ in range(300):
        n = rng.randrange(1, 8)
        lists = [[rng.choice([rng.uniform(-2, 2), 0.0, -0.0, 1.0, 0.5, 12.0, -0.5]) for _ in range(n + rng.randrange(3))]
                 for _ in range(4)]
        lists[0] = lists[0][:n]
        target, lr, strength = rng.uniform(0, 1.2), rng.uniform(-0.5, 1), rng.uniform(0.1, 4)
        got_strength, score = Solver(target, 7, lr).solve(*lists, strength)
        want_strength, want = ref.solve(target, lr, *lists, strength)
        assert float_bits(got_strength) == float_bits(want_strength)
        assert [float_bits(x) for x in fields(score)[:4]] == [float_bits(x) for x in want[:4]]
        assert score.iterations == want[4]


@pytest.mark.parametrize(
    "history, message",
    [
        (([], [], [], []), "index out of bounds: the len is 0 but the index is 0"),
        (([1.0, 1.0], [0.0], [0.0, 0.0], [0.0, 0.0]), "index out of bounds: the len is 1 but the index is 1"),
        (([1.0, 1.0], [0.0, 0.0], [0.0, 0.0], []), "index out of bounds: the len is 0 but the index is 0"),
        (([1.0, 1.0, 1.0], [0.0] * 3, [0.0, 0.0], [0.0] * 3), "index out of bounds: the len is 2 but the index is 2"),
        (([0.5, math.nan], [0.0] * 2, [0.0] * 2, [0.0] * 2), "comparison between unordered values: a kappa is NaN"),
        (([0.5, 0.5], [0.0] * 2, [0.0] * 2, [0.0, math.nan]), "comparison between unordered values: a kappa is NaN"),
    ],
)
def test_faults(history, message):
    with pytest.raises(InternalError) as caught:
        Solver(0.9, 1, 0.1).solve(*history, 1.0)
    assert caught.value.args == (message,)


def test_class_surface():
    solver = Solver(target_kappa=0.5, max_iterations=3, learning_rate=0.25)
    assert (solver.target_kappa, solver.max_iterations, solver.learning_rate) == (0.5, 3, 0.25)
    with pytest.raises(AttributeError):
        solver.target_kappa = 1.0
    with pytest.raises(TypeError) as caught:
        vesko_core.EquilibriumScore()
    assert str(caught.value) == "No constructor defined for EquilibriumScore"
    with pytest.raises(TypeError) as caught:
        Solver(0.5, 3)
    assert str(caught.value) == "StackelbergSolver.__new__() missing 1 required positional argument: 'learning_rate'"
    with pytest.raises(TypeError) as caught:
        solver.solve("abc", [], [], [], 1.0)
    assert str(caught.value) == "argument 'confidences': a str is not accepted where a sequence is expected"
    # max_iterations is never read by solve
    assert Solver(0.9, 0, 0.1).solve(*HISTORY, 2.0)[0] == Solver(0.9, 10**9, 0.1).solve(*HISTORY, 2.0)[0]


def test_docstrings():
    assert Solver.target_kappa.__doc__ == "Convergence target for κ."
    assert Solver.learning_rate.__doc__ == "Base multiplicative step size for chain-strength adjustment."
    assert Solver.max_iterations.__doc__ == "Maximum number of iterations before stopping."
    score_type = vesko_core.EquilibriumScore
    assert score_type.kappa.__doc__ == "Calibration margin κ ∈ [0.0, 1.0]. Higher is more trustworthy."
    assert score_type.energy_gap.__doc__ == "Absolute energy gap between best and second-best solution."
    assert score_type.iterations.__doc__ == "Number of solver iterations taken to reach this score."
    assert score_type.kappa_std.__doc__ == "Standard deviation of κ across all scored iterations (0.0 if < 2)."
    assert score_type.confidence.__doc__ == "Raw confidence from the validator."
    assert score_type.__doc__ == "Equilibrium score for a single Stackelberg iteration."
    assert Solver.__text_signature__ == "(target_kappa, max_iterations, learning_rate)"
    assert Solver.solve.__text_signature__ == (
        "($self, confidences, best_energies, second_best_energies, chain_break_fractions, current_chain_strength)"
    )
