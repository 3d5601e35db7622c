/*
 * Evaluates each offered model against the instance and replaces the best one only after a
 * complete check.
 */
#include "exact_solver/shared_state/incumbent.h"

namespace molvane {

bool Incumbent::offer(const Assignment& model) {
  const std::optional<maxsat::Evaluation> checked = maxsat::evaluate(instance_, model, should_stop_);
  if (!checked) {
    last_verdict_ = Verdict::cut_short;
  } else if (!checked->hard_satisfied) {
    last_verdict_ = Verdict::violates_hard;
  } else if (model_ && checked->cost >= cost_) {
    last_verdict_ = Verdict::not_cheaper;
  } else {
    // The first model to satisfy the hard clauses gets here whatever it costs.
    last_verdict_ = Verdict::kept;
    model_ = model;
    cost_ = checked->cost;
    // Called last, so that the callback finds the new model and cost in place.
    if (on_improvement) on_improvement(cost_);
  }
  return last_verdict_ == Verdict::kept;
}

}  // namespace molvane
