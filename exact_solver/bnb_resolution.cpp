/*
 * Turns an inconsistent subset into equivalent clauses by following its propagation steps and
 * resolving away each implied literal where it is used. derive() reads the formula without
 * changing it and may give up; apply_derivation() then makes the trailed changes, so a refused
 * derivation leaves nothing to undo. The simulated values must already be undone, because the
 * literals to resolve on are recognised by being free at the node.
 */
#include "bnb_resolution.h"

#include <algorithm>
#include <unordered_map>

namespace molvane::bnb {

namespace {

// Sorts and merges duplicates; false when the clause holds a literal and its negation.
bool normalize(std::vector<Lit>& clause) {
  // Sorting puts literal 2v next to 2v + 1, so once duplicates are gone, two neighbours with the
  // same variable are a literal and its negation.
  std::sort(clause.begin(), clause.end());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
  for (std::size_t i = 1; i < clause.size(); ++i) {
    if (var_of(clause[i]) == var_of(clause[i - 1])) return false;
  }
  return true;
}

// pivot ∨ kept ∨ ¬others, written as the clauses pivot ∨ kept ∨ o1 ∨ … ∨ o(i-1) ∨ ¬oi.
void add_compensation(Lit pivot, const std::vector<Lit>& kept, const std::vector<Lit>& others,
                      std::vector<std::vector<Lit>>& out) {
  // Pivot y, kept {a} and others {b, c} give y ∨ a ∨ ¬b and y ∨ a ∨ b ∨ ¬c; empty others give
  // nothing. Tautologies are dropped because no assignment falsifies them.
  std::vector<Lit> prefix{pivot};
  prefix.insert(prefix.end(), kept.begin(), kept.end());
  for (const Lit other : others) {
    std::vector<Lit> clause = prefix;
    clause.push_back(negate(other));
    if (normalize(clause)) out.push_back(std::move(clause));
    prefix.push_back(other);
  }
}

std::vector<Lit> without(const std::vector<Lit>& clause, Lit lit) {
  std::vector<Lit> rest;
  for (const Lit l : clause) {
    if (l != lit) rest.push_back(l);
  }
  return rest;
}

std::vector<Lit> free_literals(const Formula& formula, int clause) {
  std::vector<Lit> lits;
  for (const Lit lit : formula.literals(clause)) {
    if (formula.is_free(lit)) lits.push_back(lit);
  }
  return lits;  // sorted: the formula keeps clauses sorted
}

// Every implied variable but the decision's must be used exactly once by the refutation.
bool is_tree(const Formula& formula, const InconsistentSubset& subset, Lit decision) {
  // A second use would need the variable's derived clause again, but its weight is spent by the
  // first resolution.
  std::vector<int> used;  // the variables of every use but the decision's, sorted: no repeats allowed
  for (const SubsetStep& step : subset.steps) {
    for (const Lit lit : formula.literals(step.clause)) {
      if (formula.is_free(lit) && lit != step.implied && (decision < 0 || var_of(lit) != var_of(decision))) {
        used.push_back(var_of(lit));
      }
    }
  }
  std::sort(used.begin(), used.end());
  return std::adjacent_find(used.begin(), used.end()) == used.end();
}

}  // namespace

// Left must hold y and right its negation. {x1} and {¬x1 ∨ x2} with y = x1 give the resolvent {x2}
// and the compensation clause x1 ∨ ¬x2. On nullopt the compensation list has already grown.
std::optional<std::vector<Lit>> maxsat_resolve(const std::vector<Lit>& left, const std::vector<Lit>& right,
                                               Lit y, std::vector<std::vector<Lit>>& compensation) {
  const std::vector<Lit> a = without(left, y);
  const std::vector<Lit> b = without(right, negate(y));
  add_compensation(y, a, b, compensation);
  add_compensation(negate(y), b, a, compensation);
  std::vector<Lit> resolvent = a;
  resolvent.insert(resolvent.end(), b.begin(), b.end());
  if (!normalize(resolvent)) return std::nullopt;
  return resolvent;
}

std::optional<Derivation> derive(const Formula& formula, const InconsistentSubset& subset, Lit decision,
                                 int max_size) {
  if (subset.uses_decision != (decision >= 0) || !is_tree(formula, subset, decision)) return std::nullopt;
  Derivation derivation;
  std::unordered_map<int, std::vector<Lit>> derived;  // implied variable -> clause derived for it
  for (const SubsetStep& step : subset.steps) {
    std::vector<Lit> clause = free_literals(formula, step.clause);
    // A separate copy is walked because each resolvent replaces clause. The lookup in derived
    // relies on propagation order: the step that implied q comes earlier.
    for (const Lit lit : free_literals(formula, step.clause)) {
      if (lit == step.implied || (decision >= 0 && var_of(lit) == var_of(decision))) continue;
      const Lit q = negate(lit);
      std::optional<std::vector<Lit>> resolvent =
          maxsat_resolve(derived.at(var_of(q)), clause, q, derivation.compensation);
      if (!resolvent) return std::nullopt;
      clause = std::move(*resolvent);
    }
    // The last step implies nothing, so its clause is the result: empty without a decision,
    // otherwise the decision's negation, which was never resolved on.
    if (step.implied >= 0) {
      derived[var_of(step.implied)] = std::move(clause);
    } else {
      derivation.result = std::move(clause);
    }
  }
  for (const std::vector<Lit>& clause : derivation.compensation) {
    if (static_cast<int>(clause.size()) > max_size) return std::nullopt;
  }
  return derivation;
}

void apply_derivation(Formula& formula, const InconsistentSubset& subset, const Derivation& derivation,
                      Weight weight) {
  // The weight must not exceed that of any soft clause here. Hard clauses keep theirs, since using
  // them costs nothing.
  for (const SubsetStep& step : subset.steps) {
    if (!formula.is_hard(step.clause))
      formula.change_weight(step.clause, formula.weight(step.clause) - weight);
  }
  for (const std::vector<Lit>& clause : derivation.compensation) formula.add_clause(clause, weight);
  if (!derivation.result.empty()) formula.add_clause(derivation.result, weight);
}

}  // namespace molvane::bnb
