// The choice between the engines, fitted on the bundled benchmark: branch and bound proves small instances
// faster when they are unweighted, or weighted with at least two soft clauses per variable; otherwise
// core-guided search does. How far the weights are spread does not enter: branch and bound's bounds do not
// depend on it, while core-guided search on small dense formulas with many distinct weights of similar
// size splits every core into remainders. The first stage's cost did not help to choose. Before either, an
// instance small enough to enumerate (see enumeration.h) is enumerated.
// Measurements: bench/pipeline/report/tuning-notes.md.
#include "engine_choice.h"

#include <algorithm>
#include <optional>

#include "engines.h"
#include "enumeration.h"

namespace molvane {

namespace {

constexpr int kMaxVariables = 400;
constexpr double kMinSoftPerVariableWhenWeighted = 2.0;

}  // namespace

InstanceFeatures features_of(const Instance& instance) {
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
  if (soft > 0) features.weight_spread = static_cast<double>(heaviest) / static_cast<double>(lightest);
  return features;
}

bool prefers_branch_and_bound(const InstanceFeatures& features) {
  if (features.variables > kMaxVariables) return false;
  if (features.weight_spread <= 1.0) return true;
  return features.soft_per_variable >= kMinSoftPerVariableWhenWeighted;
}

EngineResult solve_with_best_engine(SearchContext& context) {
  if (const std::optional<EngineResult> result = solve_by_enumeration_within(context, kEnumerationBudget))
    return *result;
  return prefers_branch_and_bound(features_of(context.instance)) ? solve_branch_and_bound(context)
                                                                 : solve_core_guided(context);
}

}  // namespace molvane
