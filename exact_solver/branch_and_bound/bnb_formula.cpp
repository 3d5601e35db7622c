/*
 * Stores the clauses in flat arrays with occurrence lists and counters, and reverses changes
 * through a trail. Appending and assigning push onto stacks that undoing pops, so everything must
 * be undone in strict reverse order. The free count falls only when a literal becomes false, so it
 * gives the number of unassigned literals just for clauses whose true count is 0.
 */
#include "exact_solver/branch_and_bound/bnb_formula.h"

#include <algorithm>
#include <cassert>

namespace molvane::bnb {

namespace {

// The instance's clauses are in normal form (sorted by variable, positive first, no repeats, no
// tautologies): the encoding keeps them sorted.
std::vector<Lit> encoded(std::span<const int> dimacs) {
  // DIMACS 3 becomes 4 and -3 becomes 5, so ascending codes follow the same order.
  std::vector<Lit> lits;
  lits.reserve(dimacs.size());
  for (const int d : dimacs) lits.push_back(lit_from_dimacs(d));
  return lits;
}

}  // namespace

// The two split lists take their size from occurrences_, which the class declares before them.
Formula::Formula(const maxsat::Instance& instance)
    : values_(static_cast<std::size_t>(instance.num_vars), Value::unassigned),
      occurrences_(2 * static_cast<std::size_t>(instance.num_vars)),
      binary_occurrences_(occurrences_.size()),
      long_occurrences_(occurrences_.size()) {
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    const std::vector<Lit> lits = encoded(instance.clause(i));
    if (lits.empty()) {
      if (instance.is_hard(i)) {
        has_empty_hard_clause_ = true;
      } else {
        constant_cost_ += instance.weights[i];
      }
      // Empty clauses get no index, so later clauses have lower indices here than in the instance.
      continue;
    }
    append_clause(lits, instance.weights[i]);
  }
}

Lit Formula::free_literal(int clause) const {
  for (const Lit lit : literals(clause)) {
    if (is_free(lit)) return lit;
  }
  return -1;
}

// A count going from 0 to 1 pops nothing: its entry was pushed on the way from 2 to 1 and is still
// due.
void Formula::unset(Lit lit) {
  values_[var_of(lit)] = Value::unassigned;
  for (const int c : occurrences_[lit]) --true_count_[c];
  // set_true pushed exactly the clauses whose free count it took from 2 to 1, and undoing is last in,
  // first out: they are on top of the stack.
  for (const int c : occurrences_[negate(lit)]) {
    if (free_count_[c]++ == 1) unit_candidates_.pop_back();
  }
}

void Formula::change_weight(int clause, Weight weight) {
  assert(!is_hard(clause) && weight != kHard);
  // Changes of 5 to 3 and then to 0 are undone as 3 and then 5, so the oldest weight wins.
  trail_.push_back({Change::weight, clause, weights_[clause]});
  weights_[clause] = weight;
}

int Formula::add_clause(std::span<const Lit> lits, Weight weight) {
  assert(weight > 0);
  assert(std::all_of(lits.begin(), lits.end(),
                     [this](Lit lit) { return lit >= 0 && var_of(lit) < num_vars() && is_free(lit); }));
  // Because the literals are free now and later assignments are undone first, the counters are
  // back at these values when the clause is removed.
  const int clause = append_clause(lits, weight);
  trail_.push_back({Change::clause, clause, 0});
  return clause;
}

int Formula::append_clause(std::span<const Lit> lits, Weight weight) {
  const int clause = num_clauses();
  // The start offset must be read before the literals are appended.
  begin_.push_back(lits_.size());
  size_.push_back(static_cast<int>(lits.size()));
  lits_.insert(lits_.end(), lits.begin(), lits.end());
  weights_.push_back(weight);
  int true_count = 0;
  int free_count = 0;
  for (const Lit lit : lits) {
    occurrences_[lit].push_back(clause);
    if (is_true(lit)) ++true_count;
    if (is_free(lit)) ++free_count;
  }
  true_count_.push_back(true_count);
  free_count_.push_back(free_count);
  if (free_count == 1) unit_candidates_.push_back(clause);
  if (lits.size() == 2) {
    binary_occurrences_[lits[0]].push_back({clause, lits[1]});
    binary_occurrences_[lits[1]].push_back({clause, lits[0]});
  } else {
    for (const Lit lit : lits) long_occurrences_[lit].push_back(clause);
  }
  return clause;
}

// Clauses are removed in the reverse order of their addition, so each is last in its occurrence lists.
void Formula::remove_last_clause() {
  const int clause = num_clauses() - 1;
  // A count of 1 here means the clause was appended as a unit, so its own entry is on top of the
  // stack.
  if (free_count_[clause] == 1) unit_candidates_.pop_back();
  // The lists are popped before the arrays shrink, since literals() still needs the offset, size
  // and literals.
  for (const Lit lit : literals(clause)) {
    occurrences_[lit].pop_back();
    if (size_[clause] == 2) {
      binary_occurrences_[lit].pop_back();
    } else {
      long_occurrences_[lit].pop_back();
    }
  }
  lits_.resize(begin_[clause]);
  begin_.pop_back();
  size_.pop_back();
  weights_.pop_back();
  true_count_.pop_back();
  free_count_.pop_back();
}

// The mark is an earlier trail_size(). With an assignment, a weight change and an added clause on
// the trail, mark 1 removes the clause, restores the weight and keeps the assignment.
void Formula::undo_to(std::size_t mark) {
  while (trail_.size() > mark) {
    const Change change = trail_.back();
    trail_.pop_back();
    switch (change.kind) {
      case Change::assign:
        unset(change.index);
        break;
      case Change::weight:
        weights_[change.index] = change.old_weight;
        break;
      case Change::clause:
        remove_last_clause();
        break;
    }
  }
}

}  // namespace molvane::bnb
