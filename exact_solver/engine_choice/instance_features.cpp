/*
 * Reduces an instance to its size, soft clauses per variable and weight spread in one pass, from
 * which the engine choice plans.
 */
#include "exact_solver/engine_choice/instance_features.h"

#include <algorithm>

namespace molvane {

InstanceFeatures features_of(const maxsat::Instance& instance) {
  InstanceFeatures features;
  features.variables = instance.num_vars;
  std::size_t soft = 0;
  maxsat::Weight lightest = maxsat::kHardWeight;
  maxsat::Weight heaviest = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (instance.is_hard(i)) continue;
    ++soft;
    lightest = std::min(lightest, instance.weights[i]);
    heaviest = std::max(heaviest, instance.weights[i]);
  }
  if (instance.num_vars > 0) features.soft_per_variable = static_cast<double>(soft) / instance.num_vars;
  // Soft weights 2, 5 and 10 give 5, equal ones 1; without soft clauses the field keeps its
  // initial value.
  if (soft > 0) features.weight_spread = static_cast<double>(heaviest) / static_cast<double>(lightest);
  return features;
}

}  // namespace molvane
