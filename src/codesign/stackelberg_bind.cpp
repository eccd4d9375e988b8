// Python registration of StackelbergSolver.
#include "../binding/registry.hpp"
#include "stackelberg.hpp"

namespace vesko {
namespace {

// Takes the four lists by value, so this call owns the vectors that stackelberg_solve then reads
// through const references. The solver is only read, which means repeated calls carry no state
// from one to the next: the caller has to pass the whole history each time.
std::pair<double, EquilibriumScore> bind_solve(const StackelbergSolver& solver, std::vector<double> confidences,
                                               std::vector<double> best_energies,
                                               std::vector<double> second_best_energies,
                                               std::vector<double> chain_break_fractions,
                                               double current_chain_strength) {
    // Lengths are not compared here; the kernel checks them entry by entry against confidences, so
    // a fault surfaces from there.
    return stackelberg_solve(solver, confidences, best_energies, second_best_energies, chain_break_fractions,
                             current_chain_strength);
}

}  // namespace
}  // namespace vesko

// The constructor's type list, the state list and both signature strings follow the field order of
// the struct. The first and last fields are both double, so swapping them would raise no type
// mismatch and would silently exchange target and rate. The text before the "--" line is what
// CPython parses as the signature, so its parameter names must stay in step with the parameters of
// bind_solve. The formulas in the solve docstring repeat constants written in stackelberg_solve
// (0.5, 0.3, 0.2, 10, 5 and 0.9); a change to one has to be made in both places.
VESKO_CLASS(StackelbergSolver,
    .constructor_from_fields<double, std::uint64_t, double>("(target_kappa, max_iterations, learning_rate)")
    .state<&StackelbergSolver::target_kappa, &StackelbergSolver::max_iterations,
           &StackelbergSolver::learning_rate>("(target_kappa, max_iterations, learning_rate)")
    .doc("Chain-strength step of the Stackelberg co-design loop.\n\n"
         "solve() scores a history of validation runs with a calibration margin κ, picks the\n"
         "best iteration and recommends the chain strength for the next one: unchanged once\n"
         "the best κ reaches target_kappa, otherwise scaled up by a step that starts from\n"
         "learning_rate and shrinks in proportion to the standard deviation of κ when κ\n"
         "oscillates across the history. max_iterations is the budget of the calling loop.")
    .readonly<&StackelbergSolver::target_kappa>("target_kappa", "Convergence target for κ.")
    .readonly<&StackelbergSolver::max_iterations>("max_iterations",
                                                   "Maximum number of iterations before stopping.")
    .readonly<&StackelbergSolver::learning_rate>("learning_rate",
                                                  "Base multiplicative step size for chain-strength adjustment.")
    .method<&bind_solve>(
        "solve($self, confidences, best_energies, second_best_energies, chain_break_fractions, "
        "current_chain_strength)\n--\n\n"
        "Scores every iteration of the history and recommends the next chain strength.\n\n"
        "Iteration i (one per entry of confidences; entry i of the other lists belongs to it)\n"
        "scores κ = clamp(0.5 * c + 0.3 * g + 0.2 * (1 - b), 0, 1), where c is its confidence,\n"
        "g = min(|second_best - best|, 10) / 10 (a NaN gap counts as 10) and b its\n"
        "chain-break fraction clamped to [0, 1]. σ is the population standard deviation of κ\n"
        "over the history (0.0 for one iteration). The best iteration has the largest κ, the\n"
        "latest one winning ties.\n\n"
        "stability_penalty = clamp(5 * σ, 0, 0.9) and\n"
        "effective_lr = learning_rate * (1 - stability_penalty). If the best κ reaches\n"
        "target_kappa the recommendation is current_chain_strength unchanged, otherwise\n"
        "current_chain_strength * ((1 - κ) * effective_lr + 1).\n\n"
        "Returns:\n"
        "    (recommended_chain_strength, score): the score of the best iteration, its\n"
        "    kappa_std set to σ.\n\n"
        "A list shorter than confidences, an empty history, or a NaN κ among two or more\n"
        "iterations is an internal fault.\n"));
