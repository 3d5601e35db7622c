/*
 * Lets the clauses of a growing set R be violated up to a bound, while assumptions hold the
 * violation literals of all others false. Models and cores widen R through add(), and the next
 * assumptions() call counts the larger set.
 */
#include "exact_solver/core_guided/neighbourhood.h"

#include <unordered_set>

namespace molvane {

void Neighbourhood::widen_to(SatOracle& oracle, const maxsat::Assignment& model) {
  if (in_.size() != violations_.size()) in_.assign(violations_.size(), 0);
  for (std::size_t i = 0; i < violations_.size(); ++i)
    if (!in_[i] && !maxsat::clause_holds(instance_.clause(violated_clauses_[i]), model)) add(oracle, i);
}

void Neighbourhood::add(SatOracle& oracle, std::size_t i) {
  in_[i] = 1;
  members_.push_back(violations_[i]);
  if (!counter_) return;
  counter_->retire(oracle);  // counts the old R: a new one is built for the next solve
  counter_.reset();
}

std::vector<int> Neighbourhood::assumptions(SatOracle& oracle, int allowed) {
  std::vector<int> assumed;
  assumed.reserve(violations_.size() - members_.size() + 1);
  // With five violation literals, two of them in R, allowed = 1 gives the bound plus three
  // negations; allowed = 2 needs no counter, as R cannot exceed it.
  if (static_cast<std::size_t>(allowed) < members_.size()) {
    if (!counter_) counter_ = std::make_unique<ViolationCounter>(members_);
    bound_ = counter_->at_most(oracle, allowed);
    assumed.push_back(bound_);
  } else {
    bound_ = 0;
  }
  for (std::size_t i = 0; i < violations_.size(); ++i)
    if (!in_[i]) assumed.push_back(-violations_[i]);
  return assumed;
}

// The core must stem from the latest assumptions() call, whose bound_ is told apart here.
bool Neighbourhood::widen_by_core(SatOracle& oracle, std::span<const int> core) {
  std::unordered_set<int> used;  // violation literals of the clauses outside R in the core
  for (int lit : core)
    if (lit != bound_) used.insert(-lit);
  // No clause outside R takes part in the refutation, so widening could not lift it.
  if (used.empty()) return false;
  for (std::size_t i = 0; i < violations_.size(); ++i)
    if (!in_[i] && used.count(violations_[i]) != 0) add(oracle, i);
  return true;
}

}  // namespace molvane
