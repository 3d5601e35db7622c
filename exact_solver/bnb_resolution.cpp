#include "bnb_resolution.h"

#include <unordered_map>

namespace molvane::bnb {

namespace {

// The clause's unassigned literals with the implied one (if any) first.
std::vector<Lit> free_literals(const Formula& formula, const SubsetStep& step) {
  std::vector<Lit> lits;
  if (step.implied >= 0) lits.push_back(step.implied);
  for (const Lit lit : formula.literals(step.clause)) {
    if (lit != step.implied && formula.is_free(lit)) lits.push_back(lit);
  }
  return lits;
}

// Resolves the derived unit {q} into `clause`, which holds ¬q: the resolvent is `clause` without ¬q and
// the compensation clauses are q ∨ b1 ∨ … ∨ b(i-1) ∨ ¬bi for each literal bi of the resolvent.
void resolve_unit(Formula& formula, Lit q, std::vector<Lit>& clause, Weight weight) {
  std::erase(clause, negate(q));
  std::vector<Lit> compensation{q};
  for (const Lit b : clause) {
    compensation.push_back(negate(b));
    formula.add_clause(compensation, weight);
    compensation.back() = b;
  }
}

}  // namespace

bool is_resolvable(const Formula& formula, const InconsistentSubset& subset, int max_free) {
  if (subset.uses_decision) return false;
  std::unordered_map<int, int> uses;  // implied variable -> antecedent uses
  for (const SubsetStep& step : subset.steps) {
    int free = 0;
    for (const Lit lit : formula.literals(step.clause)) {
      if (!formula.is_free(lit)) continue;
      ++free;
      if (lit != step.implied) ++uses[var_of(lit)];
    }
    if (free > max_free) return false;
  }
  for (const auto& [var, count] : uses) {
    if (count != 1) return false;
  }
  return true;
}

void resolve_subset(Formula& formula, const InconsistentSubset& subset, Weight weight) {
  for (const SubsetStep& step : subset.steps) {
    std::vector<Lit> clause = free_literals(formula, step);
    std::vector<Lit> antecedents;
    for (const Lit lit : clause) {
      if (lit != step.implied) antecedents.push_back(negate(lit));
    }
    for (const Lit q : antecedents) resolve_unit(formula, q, clause, weight);
    if (!formula.is_hard(step.clause))
      formula.change_weight(step.clause, formula.weight(step.clause) - weight);
  }
}

}  // namespace molvane::bnb
