/*
 * Finds sets of clauses that cannot all be satisfied by assigning literals in simulation, and
 * lends clause weight to the sets that are kept. After start(), find() can be called repeatedly:
 * weight_of() prices its subset and keep() takes that price off the clauses, so the next
 * propagation passes over those used up. Probing runs between settle() and unsettle() on the same
 * implied_ list. Simulated values are written into the shared Formula and stay there until undo()
 * clears them. Lent weight has its own trail, which undo_to() rolls back to an earlier mark().
 */
#include "exact_solver/branch_and_bound/bnb_subsets.h"

#include <algorithm>
#include <cassert>

namespace molvane::bnb {

// The arrays per variable get their final size here; those per clause grow on demand, because
// resolution can add clauses later.
SubsetFinder::SubsetFinder(Formula& formula)
    : formula_(formula),
      reason_(static_cast<std::size_t>(formula.num_vars()), -1),
      position_(static_cast<std::size_t>(formula.num_vars()), -1) {}

void SubsetFinder::start() {
  // A saved prefix holds implications made under an earlier state of the formula, so it must not
  // be replayed here.
  prefix_.clear();
  units_.clear();
  for (const int c : formula_.unit_candidates()) {
    if (formula_.free_count(c) == 1 && formula_.true_count(c) == 0 && !formula_.is_hard(c) &&
        formula_.weight(c) > 0) {
      units_.push_back(c);
    }
  }
  std::sort(units_.begin(), units_.end());  // in clause order: the order subsets are found in matters
}

// Keeping a subset at this weight brings at least one of its soft clauses to usable 0. With usable
// weights 3 and 5 and a hard clause the result is 3, leaving 0 and 2.
Weight SubsetFinder::weight_of(const std::vector<int>& clauses) const {
  Weight smallest = kHard;
  for (const int c : clauses) smallest = std::min(smallest, usable(c));
  return smallest;
}

void SubsetFinder::keep(const std::vector<int>& clauses, Weight weight) {
  assert(weight > 0 && weight != kHard);
  const std::size_t begin = kept_clauses_.size();
  for (const int c : clauses) {
    // Hard clauses have no weight to lend, so they are not recorded, and release_broken() does not
    // look at them either.
    if (formula_.is_hard(c)) continue;
    kept_clauses_.push_back(c);
    borrow(c, weight);
  }
  kept_.push_back({begin, kept_clauses_.size(), weight, true});
  kept_weight_ += weight;
  // Pushed after the borrow entries, so undo_to() first drops the subset and then returns each
  // clause's share.
  trail_.push_back({Change::keep, 0, 0});
}

void SubsetFinder::borrow(int clause, Weight amount) {
  assert(amount <= usable(clause));
  // A clause beyond the end of borrowed_ counts in usable() as having lent nothing, so growing
  // with zeros changes no weight.
  if (borrowed_.size() < static_cast<std::size_t>(formula_.num_clauses())) {
    borrowed_.resize(static_cast<std::size_t>(formula_.num_clauses()), 0);
  }
  borrowed_[clause] += amount;
  trail_.push_back({Change::borrow, clause, amount});
}

// A false clause counts with its full weight in the node's cost: the subset's share goes back to it.
void SubsetFinder::release_broken() {
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (!kept_[i].active) continue;
    for (std::size_t k = kept_[i].begin; k < kept_[i].end; ++k) {
      const int c = kept_clauses_[k];
      if (formula_.true_count(c) > 0 || formula_.free_count(c) == 0) {
        release(i);
        // A second broken clause must not release the same subset again, which would give its
        // weight back twice.
        break;
      }
    }
  }
}

// The entry stays in kept_ with its clause range, only inactive: trail entries refer to subsets by
// index, and undoing the release needs the same clauses.
void SubsetFinder::release(std::size_t subset) {
  KeptSubset& kept = kept_[subset];
  for (std::size_t k = kept.begin; k < kept.end; ++k) borrowed_[kept_clauses_[k]] -= kept.weight;
  kept.active = false;
  kept_weight_ -= kept.weight;
  trail_.push_back({Change::release, static_cast<int>(subset), 0});
}

void SubsetFinder::undo_to(std::size_t mark) {
  while (trail_.size() > mark) {
    const Change change = trail_.back();
    trail_.pop_back();
    switch (change.kind) {
      case Change::borrow:
        borrowed_[change.index] -= change.amount;
        break;
      case Change::keep:
        // Later changes are undone first, so the subset is the last in kept_ and active again,
        // even if it had been released since.
        kept_weight_ -= kept_.back().weight;
        kept_clauses_.resize(kept_.back().begin);
        kept_.pop_back();
        break;
      case Change::release: {
        KeptSubset& kept = kept_[change.index];
        for (std::size_t k = kept.begin; k < kept.end; ++k) borrowed_[kept_clauses_[k]] += kept.weight;
        kept.active = true;
        kept_weight_ += kept.weight;
        break;
      }
    }
  }
}

bool SubsetFinder::find(InconsistentSubset& subset) {
  conflict_ = -1;
  resume_prefix();
  // Units join one at a time, each propagated to the end before the next. One already implied is
  // satisfied and adds nothing; one whose literal is already false becomes the conflict.
  for (std::size_t i = 0; i < units_.size() && conflict_ < 0; ++i) {
    if (usable(units_[i]) == 0) continue;
    examine(units_[i]);
    propagate();
  }
  const bool found = conflict_ >= 0;
  prefix_.clear();
  if (found) {
    // Both calls read the simulated values and positions, so they have to come before undo(0).
    collect(subset);
    save_prefix(subset);
  }
  undo(0);
  return found;
}

// Propagation is deterministic: once the subset is set aside (only its clauses lose weight), propagating
// again from scratch repeats every implication made before the subset's first one. Those are saved and
// replayed by the next find() instead of being propagated again.
void SubsetFinder::save_prefix(const InconsistentSubset& subset) {
  std::size_t first = implied_.size();
  for (const SubsetStep& step : subset.steps) {
    if (step.implied >= 0) first = std::min(first, static_cast<std::size_t>(position_[var_of(step.implied)]));
  }
  // No step implied a literal, so there is no first implication to cut at and the prefix stays
  // empty.
  if (first == implied_.size()) return;
  prefix_.assign(implied_.begin(), implied_.begin() + static_cast<std::ptrdiff_t>(first));
  prefix_processing_.assign(processing_when_implied_.begin(),
                            processing_when_implied_.begin() + static_cast<std::ptrdiff_t>(first));
  // If the subset's earliest literal is at position 3, positions 0 to 2 are saved. Processing
  // resumes at the literal whose clauses were being examined when position 3 was implied, since
  // its remaining clauses still have to be looked at.
  prefix_processed_ = processing_when_implied_[first];
}

void SubsetFinder::resume_prefix() {
  if (prefix_.empty()) return;
  // undo() leaves reason_ untouched, so the reasons from the last find() are still there to reuse.
  for (const Lit lit : prefix_) imply(lit, reason_[var_of(lit)]);
  // imply() has just recorded processing positions as of the replay; the saved ones replace them,
  // or a later save_prefix() would resume too early.
  processing_when_implied_ = prefix_processing_;
  processed_ = prefix_processed_;
}

bool SubsetFinder::settle() {
  prefix_.clear();
  undo(0);
  conflict_ = -1;
  for (std::size_t i = 0; i < units_.size() && conflict_ < 0; ++i) {
    if (usable(units_[i]) == 0) continue;
    examine(units_[i]);
    propagate();
  }
  // Everything implied so far becomes the base that each probe() returns to.
  base_ = implied_.size();
  return conflict_ >= 0;
}

bool SubsetFinder::probe(Lit decision, InconsistentSubset& subset) {
  if (conflict_ >= 0 || !formula_.is_free(decision)) return false;
  // Reason -1 marks the decision, which lets collect() tell it from literals implied by clauses.
  imply(decision, -1);
  const bool found = propagate();
  if (found) collect(subset);
  undo(base_);
  conflict_ = -1;
  return found;
}

void SubsetFinder::unsettle() {
  undo(0);
  conflict_ = -1;
  base_ = 0;
}

// Works through the implied literals, examining every clause their negation occurs in. Only the values
// change: clauses are inspected literal by literal, so undoing is just clearing values. Literals implied
// but not yet processed already count as assigned for examine().
bool SubsetFinder::propagate() {
  propagating_ = true;
  while (processed_ < implied_.size() && conflict_ < 0) {
    const Lit lit = implied_[processed_++];
    for (const Formula::BinaryOccurrence& binary : formula_.binary_occurrences(negate(lit))) {
      const Value other = formula_.value(var_of(binary.other));
      const bool other_free = other == Value::unassigned;
      // Even literals are true at value 1 and odd ones at value 0, so 1 - (literal & 1) is the
      // value that satisfies.
      if (!other_free && static_cast<int>(other) == 1 - (binary.other & 1)) continue;  // satisfied
      if (usable(binary.clause) == 0) continue;
      if (!other_free) {
        conflict_ = binary.clause;
        break;
      }
      imply(binary.other, binary.clause);
    }
    if (conflict_ >= 0) break;
    for (const int c : formula_.long_occurrences(negate(lit))) {
      // true_count() follows the real assignment only; examine() then checks the simulated values
      // as well.
      if (formula_.true_count(c) == 0) examine(c);
      if (conflict_ >= 0) break;
    }
  }
  propagating_ = false;
  return conflict_ >= 0;
}

// Looks at a clause by the values: false clause -> conflict,
// one unassigned literal -> implied.
void SubsetFinder::examine(int clause) {
  if (usable(clause) == 0) return;
  Lit last_free = -1;
  int free = 0;
  for (const Lit lit : formula_.literals(clause)) {
    if (formula_.is_true(lit)) return;
    if (formula_.is_free(lit)) {
      last_free = lit;
      // With two unassigned literals the clause can neither imply nor conflict yet.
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
  // The literal whose clauses are being examined (processed_ - 1 inside propagate()), or none.
  processing_when_implied_.push_back(propagating_ ? processed_ - 1 : processed_);
  const int var = var_of(lit);
  formula_.set_value_only(var, lit & 1 ? Value::false_value : Value::true_value);
  reason_[var] = reason;
  position_[var] = static_cast<int>(implied_.size());
  implied_.push_back(lit);
}

void SubsetFinder::undo(std::size_t mark) {
  while (implied_.size() > mark) {
    const int var = var_of(implied_.back());
    formula_.set_value_only(var, Value::unassigned);
    position_[var] = -1;
    implied_.pop_back();
    processing_when_implied_.pop_back();
  }
  // After a probe that processed 9 literals on a base of 4, this goes back to 4, so the base is
  // not examined again.
  processed_ = std::min(processed_, mark);
}

// Walks the implication graph back from the false clause.
void SubsetFinder::collect(InconsistentSubset& subset) {
  subset.steps.clear();
  subset.uses_decision = false;
  if (clause_mark_.size() < static_cast<std::size_t>(formula_.num_clauses())) {
    clause_mark_.resize(static_cast<std::size_t>(formula_.num_clauses()), 0);
  }
  // A new stamp per call saves clearing the marks; when the counter wraps to 0, old stamps could
  // match again, so they are wiped.
  if (++mark_ == 0) {
    std::fill(clause_mark_.begin(), clause_mark_.end(), 0);
    mark_ = 1;
  }
  std::vector<int>& pending = pending_;
  pending.assign(1, conflict_);
  clause_mark_[conflict_] = mark_;
  std::vector<SubsetStep>& steps = subset.steps;
  while (!pending.empty()) {
    const int clause = pending.back();
    pending.pop_back();
    Lit implied = -1;
    for (const Lit lit : formula_.literals(clause)) {
      const int var = var_of(lit);
      if (position_[var] < 0) continue;  // assigned at the node itself
      // In a reason clause the only simulated true literal is the one it implied; the others are
      // false and lead back to their own reasons.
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
  // The work list visits clauses in no useful order; sorting by position puts each clause after
  // those that made its other literals false.
  std::sort(steps.begin(), steps.end(), [this](const SubsetStep& a, const SubsetStep& b) {
    return position_[var_of(a.implied)] < position_[var_of(b.implied)];
  });
  steps.push_back({conflict_, -1});
}

// No clause repeats because collect() marks each one before queueing it; the clause that ended
// false comes last.
std::vector<int> clauses_of(const InconsistentSubset& subset) {
  std::vector<int> clauses;
  clauses.reserve(subset.steps.size());
  for (const SubsetStep& step : subset.steps) clauses.push_back(step.clause);
  return clauses;
}

}  // namespace molvane::bnb
