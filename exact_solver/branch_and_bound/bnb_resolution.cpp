#include "exact_solver/branch_and_bound/bnb_resolution.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace molvane::bnb {

namespace {

// Sorts and merges duplicates; false when the clause holds a literal and its negation.
bool normalize(std::vector<Lit>& clause) {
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

std::optional<std::vector<Lit>> maxsat_resolve(const std::vector<Lit>& left, const std::vector<Lit>& right,
                                               Lit y, std::vector<std::vector<Lit>>& compensation) {
  assert(std::find(left.begin(), left.end(), y) != left.end());
  assert(std::find(right.begin(), right.end(), negate(y)) != right.end());
  const std::vector<Lit> a = without(left, y);
  const std::vector<Lit> b = without(right, negate(y));
  add_compensation(y, a, b, compensation);
  add_compensation(negate(y), b, a, compensation);
  std::vector<Lit> resolvent = a;
  resolvent.insert(resolvent.end(), b.begin(), b.end());
  if (!normalize(resolvent)) return std::nullopt;
  return resolvent;
}

namespace {

bool fits(const std::vector<std::vector<Lit>>& clauses, std::size_t from, int max_size) {
  return std::all_of(
      clauses.begin() + static_cast<std::ptrdiff_t>(from), clauses.end(),
      [max_size](const std::vector<Lit>& clause) { return static_cast<int>(clause.size()) <= max_size; });
}

// Forward along a tree-shaped refutation: each implied literal gets a derived clause, used once.
std::optional<Derivation> derive_along_tree(const Formula& formula, const InconsistentSubset& subset,
                                            Lit decision, int max_size) {
  Derivation derivation;
  std::unordered_map<int, std::vector<Lit>> derived;  // implied variable -> clause derived for it
  for (const SubsetStep& step : subset.steps) {
    std::vector<Lit> clause = free_literals(formula, step.clause);
    for (const Lit lit : free_literals(formula, step.clause)) {
      if (lit == step.implied || (decision >= 0 && var_of(lit) == var_of(decision))) continue;
      const Lit q = negate(lit);
      std::optional<std::vector<Lit>> resolvent =
          maxsat_resolve(derived.at(var_of(q)), clause, q, derivation.compensation);
      if (!resolvent) return std::nullopt;
      clause = std::move(*resolvent);
    }
    if (step.implied >= 0) {
      derived[var_of(step.implied)] = std::move(clause);
    } else {
      derivation.result = std::move(clause);
    }
  }
  if (!fits(derivation.compensation, 0, max_size)) return std::nullopt;
  return derivation;
}

// Backwards from the false clause, as conflict analysis does: the literals implied last are resolved away
// first, each exactly once, so every clause of the subset is used once whatever the refutation's shape
// (literals used several times merge in the resolvent). The decision's literal is never resolved away.
std::optional<Derivation> derive_backwards(const Formula& formula, const InconsistentSubset& subset,
                                           int max_size) {
  Derivation derivation;
  std::vector<Lit> resolvent = free_literals(formula, subset.steps.back().clause);
  for (std::size_t i = subset.steps.size() - 1; i-- > 0;) {
    const SubsetStep& step = subset.steps[i];
    if (std::find(resolvent.begin(), resolvent.end(), negate(step.implied)) == resolvent.end()) {
      return std::nullopt;  // not a refutation step after all
    }
    const std::size_t before = derivation.compensation.size();
    std::optional<std::vector<Lit>> next =
        maxsat_resolve(free_literals(formula, step.clause), resolvent, step.implied, derivation.compensation);
    if (!next || !fits(derivation.compensation, before, max_size)) return std::nullopt;
    resolvent = std::move(*next);
  }
  derivation.result = std::move(resolvent);
  return derivation;
}

}  // namespace

std::optional<Derivation> derive(const Formula& formula, const InconsistentSubset& subset, Lit decision,
                                 int max_size) {
  if (subset.uses_decision != (decision >= 0)) return std::nullopt;
  if (is_tree(formula, subset, decision)) return derive_along_tree(formula, subset, decision, max_size);
  return derive_backwards(formula, subset, max_size);
}

void apply_derivation(Formula& formula, const InconsistentSubset& subset, const Derivation& derivation,
                      Weight weight) {
  assert(weight > 0 && weight != kHard);
  for (const SubsetStep& step : subset.steps) {
    assert(formula.is_hard(step.clause) || formula.weight(step.clause) >= weight);
    if (!formula.is_hard(step.clause))
      formula.change_weight(step.clause, formula.weight(step.clause) - weight);
  }
  for (const std::vector<Lit>& clause : derivation.compensation) formula.add_clause(clause, weight);
  if (!derivation.result.empty()) formula.add_clause(derivation.result, weight);
}

}  // namespace molvane::bnb
