/*
 * Simulates unit propagation on the shared formula and traces a false clause back to the clauses
 * that caused it. A node is bounded by start(), then rounds of find(), weight_of() and borrow(),
 * then finish(). Values are written as soon as a literal is implied, while the clause counters
 * follow when propagate() reaches it, so undo() has to treat the two groups differently.
 */
#include "bnb_subsets.h"

#include <algorithm>

namespace molvane::bnb {

// The per-variable arrays get their final size here; the per-clause ones grow on demand, because
// clauses can be added during the search.
SubsetFinder::SubsetFinder(Formula& formula)
    : formula_(formula),
      reason_(static_cast<std::size_t>(formula.num_vars()), -1),
      position_(static_cast<std::size_t>(formula.num_vars()), -1) {}

void SubsetFinder::start() {
  units_.clear();
  for (int c = 0; c < formula_.num_clauses(); ++c) {
    if (formula_.free_count(c) == 1 && formula_.true_count(c) == 0 && !formula_.is_hard(c) &&
        formula_.weight(c) > 0) {
      units_.push_back(c);
    }
  }
}

void SubsetFinder::finish() {
  // Clearing just the touched entries keeps the cost in line with what was borrowed, not with the
  // size of the formula.
  for (const int c : borrowed_clauses_) borrowed_[c] = 0;
  borrowed_clauses_.clear();
}

Weight SubsetFinder::weight_of(const std::vector<int>& clauses) const {
  Weight smallest = kHard;
  for (const int c : clauses) smallest = std::min(smallest, usable(c));
  return smallest;
}

void SubsetFinder::borrow(const std::vector<int>& clauses, Weight amount) {
  if (borrowed_.size() < static_cast<std::size_t>(formula_.num_clauses())) {
    borrowed_.resize(static_cast<std::size_t>(formula_.num_clauses()), 0);
  }
  // The amount must not exceed weight_of() for these clauses. A soft clause of weight 5 lent 3 has
  // 2 usable; lending 2 more leaves 0, and find() and examine() then pass over it.
  for (const int c : clauses) {
    if (formula_.is_hard(c)) continue;
    if (borrowed_[c] == 0) borrowed_clauses_.push_back(c);
    borrowed_[c] += amount;
  }
}

bool SubsetFinder::find(Lit decision, InconsistentSubset& subset) {
  conflict_ = -1;
  if (decision >= 0) {
    imply(decision, -1);
    propagate();
  }
  // Each unit is propagated fully before the next is tried, and the first conflict ends the loop.
  for (std::size_t i = 0; i < units_.size() && conflict_ < 0; ++i) {
    const int unit = units_[i];
    if (usable(unit) == 0) continue;
    examine(unit);
    propagate();
  }
  const bool found = conflict_ >= 0;
  // This must come before undo(), which clears the values and positions that collect() reads.
  if (found) collect(subset);
  undo();
  return found;
}

// Catches the counters up with the implied literals, examining every clause that may have become unit
// or false. Literals implied but not yet processed already count as assigned for examine().
bool SubsetFinder::propagate() {
  while (processed_ < implied_.size() && conflict_ < 0) {
    const Lit lit = implied_[processed_++];
    formula_.set_true(lit, [this](int c) {
      // After a conflict the callback does nothing more, but the counter updates still run to the
      // end, so unset() can reverse them exactly. A clause skipped with a count of 2 is met again
      // when its next false literal is processed.
      if (conflict_ < 0 && formula_.free_count(c) <= 1) examine(c);
    });
  }
  return conflict_ >= 0;
}

// Looks at a clause by the values (which may be ahead of the counters): false clause -> conflict,
// one unassigned literal -> implied.
void SubsetFinder::examine(int clause) {
  if (usable(clause) == 0) return;
  Lit last_free = -1;
  int free = 0;
  for (const Lit lit : formula_.literals(clause)) {
    if (formula_.is_true(lit)) return;
    if (formula_.is_free(lit)) {
      last_free = lit;
      if (++free > 1) return;
    }
  }
  if (free == 0) {
    conflict_ = clause;
  } else {
    imply(last_free, clause);
  }
}

void SubsetFinder::imply(Lit lit, int reason) {
  const int var = var_of(lit);
  formula_.set_value_only(var, lit & 1 ? Value::false_value : Value::true_value);
  reason_[var] = reason;
  position_[var] = static_cast<int>(implied_.size());
  implied_.push_back(lit);
}

void SubsetFinder::undo() {
  while (!implied_.empty()) {
    const Lit lit = implied_.back();
    // With five literals implied and three processed, the last two just lose their values and the
    // first three also have their counters restored. Going backwards is required by the stack that
    // unset() pops.
    if (implied_.size() <= processed_) {
      formula_.unset(lit);
    } else {
      formula_.set_value_only(var_of(lit), Value::unassigned);
    }
    position_[var_of(lit)] = -1;
    implied_.pop_back();
  }
  processed_ = 0;
}

// Walks the implication graph back from the false clause.
void SubsetFinder::collect(InconsistentSubset& subset) {
  subset.steps.clear();
  subset.uses_decision = false;
  if (clause_mark_.size() < static_cast<std::size_t>(formula_.num_clauses())) {
    clause_mark_.resize(static_cast<std::size_t>(formula_.num_clauses()), 0);
  }
  // A new mark value makes all old marks stale without clearing them; on wrap-around to 0 they are
  // really cleared, or old marks could match again.
  if (++mark_ == 0) {
    std::fill(clause_mark_.begin(), clause_mark_.end(), 0);
    mark_ = 1;
  }
  std::vector<int> pending{conflict_};
  clause_mark_[conflict_] = mark_;
  std::vector<SubsetStep> steps;
  while (!pending.empty()) {
    const int clause = pending.back();
    pending.pop_back();
    Lit implied = -1;
    for (const Lit lit : formula_.literals(clause)) {
      const int var = var_of(lit);
      if (position_[var] < 0) continue;  // assigned at the node itself
      // In a clause that implied something, the one true literal is the implied one; the false
      // clause has none, so implied stays -1.
      if (formula_.is_true(lit)) {
        implied = lit;
        continue;
      }
      const int reason = reason_[var];
      if (reason < 0) {
        subset.uses_decision = true;
      } else if (clause_mark_[reason] != mark_) {
        clause_mark_[reason] = mark_;
        pending.push_back(reason);
      }
    }
    if (clause != conflict_) steps.push_back({clause, implied});
  }
  // The stack visits clauses in backward order, while derive() needs each cause before its use.
  // For {x1}, {¬x1 ∨ x2}, {¬x2} the result is in just that order, the false clause last.
  std::sort(steps.begin(), steps.end(), [this](const SubsetStep& a, const SubsetStep& b) {
    return position_[var_of(a.implied)] < position_[var_of(b.implied)];
  });
  steps.push_back({conflict_, -1});
  subset.steps = std::move(steps);
}

std::vector<int> clauses_of(const InconsistentSubset& subset) {
  std::vector<int> clauses;
  clauses.reserve(subset.steps.size());
  for (const SubsetStep& step : subset.steps) clauses.push_back(step.clause);
  return clauses;
}

}  // namespace molvane::bnb
