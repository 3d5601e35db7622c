/*
 * Runs each offered model through the checker and replaces the best one only after a finished
 * check finds the hard clauses satisfied and the cost strictly lower.
 */
#include "exact_solver/incumbent.h"

namespace molvane {

bool Incumbent::offer(const Assignment& model) { return offer(model, {}); }

bool Incumbent::offer(const Assignment& model, const std::function<bool()>& should_stop) {
  const std::function<bool()> stopping = [&] {
    // Calling an empty std::function throws, so each is tested first; the one-argument offer
    // passes an empty one.
    return (should_stop_ && should_stop_()) || (should_stop && should_stop());
  };
  const std::optional<maxsat::Evaluation> checked = maxsat::evaluate(instance_, model, stopping);
  check_cut_short_ = !checked;
  if (!checked) return false;
  const maxsat::Evaluation& evaluation = *checked;
  if (!evaluation.hard_satisfied) return false;
  if (model_ && evaluation.cost >= cost_) return false;
  model_ = model;
  cost_ = evaluation.cost;
  if (on_improvement) on_improvement(cost_);
  return true;
}

}  // namespace molvane
