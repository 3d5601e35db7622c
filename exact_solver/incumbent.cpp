#include <cassert>

#include "search_context.h"

namespace molvane {

bool Incumbent::offer(const Assignment& model) {
  const maxsat::Evaluation evaluation = maxsat::evaluate(instance_, model);
  if (!evaluation.hard_satisfied) return false;
  if (model_ && evaluation.cost >= cost_) return false;
  model_ = model;
  cost_ = evaluation.cost;
  if (on_improvement) on_improvement(cost_);
  return true;
}

void SearchContext::raise_lower_bound(Cost bound) {
  if (bound > soft_weight_total) bound = soft_weight_total;
  assert(!incumbent.has_model() || bound <= incumbent.cost());
  if (bound <= lower_bound) return;
  lower_bound = bound;
  if (on_bounds) on_bounds(lower_bound, incumbent.has_model() ? incumbent.cost() : ~Cost{0});
}

}  // namespace molvane
