/*
 * Compares the formula's weighted clauses with the same clauses after every literal is negated,
 * both sorted so that clause order does not matter, and picks the most frequent variable only if
 * the two lists agree.
 */
#include "exact_solver/branch_and_bound/bnb_symmetry.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace molvane::bnb {

namespace {

using WeightedClause = std::pair<Weight, std::vector<Lit>>;

std::vector<WeightedClause> sorted_clauses(const Formula& formula, bool mirrored) {
  std::vector<WeightedClause> clauses;
  clauses.reserve(static_cast<std::size_t>(formula.num_clauses()));
  for (int c = 0; c < formula.num_clauses(); ++c) {
    std::vector<Lit> lits(formula.literals(c).begin(), formula.literals(c).end());
    if (mirrored) {
      for (Lit& lit : lits) lit = negate(lit);
      // Negating can change the order within a clause. The unmirrored literals are compared in the
      // order the formula stores them.
      std::sort(lits.begin(), lits.end());
    }
    clauses.emplace_back(formula.weight(c), std::move(lits));
  }
  std::sort(clauses.begin(), clauses.end());
  return clauses;
}

}  // namespace

int mirror_fixable_variable(const Formula& formula) {
  if (sorted_clauses(formula, false) != sorted_clauses(formula, true)) return -1;
  int best = -1;
  std::size_t most = 0;
  for (int var = 0; var < formula.num_vars(); ++var) {
    const Lit lit = positive_lit(var);
    const std::size_t count = formula.occurrences(lit).size() + formula.occurrences(negate(lit)).size();
    // Strict, so the lowest index wins a tie and an unused variable is never picked.
    if (count > most) {
      most = count;
      best = var;
    }
  }
  return best;
}

}  // namespace molvane::bnb
