/*
 * Scores the free literals from the clauses still open at the current node and picks the one to
 * branch on. The constructor fixes what a hard clause counts as; each choice then rebuilds all
 * scores from the formula's counters, so nothing needs undoing on backtracking.
 */
#include "exact_solver/branch_and_bound/bnb_branching.h"

#include <algorithm>
#include <cmath>

namespace molvane::bnb {

namespace {

// Binary clauses weigh most: they are what unit propagation works with. Units count less: they are
// bound already, and weighing them as much as binary clauses made the trees larger.
double size_factor(int free_count) {
  switch (free_count) {
    case 1:
      return 1.0;
    case 2:
      return 2.0;
    case 3:
      return 1.0;
    default:
      // Four free literals give 0.25, five 0.125. The cap keeps the factor above zero: a score
      // rounded to 0 would hide an open clause and could make a node look like a leaf.
      return std::ldexp(1.0, 2 - std::min(free_count, 100));
  }
}

}  // namespace

BranchingHeuristic::BranchingHeuristic(const Formula& formula)
    : formula_(formula), score_(2 * static_cast<std::size_t>(formula.num_vars()), 0.0) {
  // Starting at 1 gives hard clauses a positive score even without soft ones.
  double largest = 1.0;
  for (int c = 0; c < formula.num_clauses(); ++c) {
    if (!formula.is_hard(c)) largest = std::max(largest, static_cast<double>(formula.weight(c)));
  }
  hard_score_ = 2.0 * largest;
}

Lit BranchingHeuristic::choose() {
  std::fill(score_.begin(), score_.end(), 0.0);
  for (int c = 0; c < formula_.num_clauses(); ++c) {
    if (formula_.true_count(c) > 0 || formula_.free_count(c) == 0 || formula_.weight(c) == 0) continue;
    const double weight = formula_.is_hard(c) ? hard_score_ : static_cast<double>(formula_.weight(c));
    const double score = weight * size_factor(formula_.free_count(c));
    for (const Lit lit : formula_.literals(c)) {
      if (formula_.is_free(lit)) score_[lit] += score;
    }
  }
  Lit best = -1;
  double best_score = 0.0;
  for (int var = 0; var < formula_.num_vars(); ++var) {
    const double pos = score_[positive_lit(var)];
    const double neg = score_[negate(positive_lit(var))];
    if (pos + neg <= 0.0) continue;
    // The product favours variables scoring in both signs: 2 and 2 give 4100, 4 and 0 only 4.
    const double score = pos * neg * 1024.0 + pos + neg;
    if (score > best_score) {
      best_score = score;
      best = pos >= neg ? positive_lit(var) : negate(positive_lit(var));
    }
  }
  return best;
}

}  // namespace molvane::bnb
