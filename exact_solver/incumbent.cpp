#include "incumbent.h"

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

}  // namespace molvane
