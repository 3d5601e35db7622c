// The choice between the engines, fitted on the bundled benchmark: branch and bound proves small instances
// faster when they are unweighted, or weighted with at least two soft clauses per variable; otherwise
// core-guided search does. How far the weights are spread does not enter: branch and bound's bounds do not
// depend on it, while core-guided search on small dense formulas with many distinct weights of similar
// size splits every core into remainders. The first stage's cost did not help to choose.
// Measurements: bench/pipeline/report/tuning-notes.md.
//
// The rule is often wrong the other way round as well: small formulas with a layered hard part and many
// distinct large weights, where branch and bound stays far from the optimum while core-guided search
// proves it at once, or weighted cliques (bench/engine_choice/). Hence the turns on every instance branch
// and bound can take: the rule only sets the shares.
#include "exact_solver/engine_choice/engine_choice.h"

namespace molvane {

namespace {

constexpr int kMaxVariables = 400;
constexpr double kMinSoftPerVariableWhenWeighted = 2.0;

}  // namespace

bool prefers_branch_and_bound(const InstanceFeatures& features) {
  if (features.variables > kMaxVariables) return false;
  if (features.weight_spread <= 1.0) return true;
  return features.soft_per_variable >= kMinSoftPerVariableWhenWeighted;
}

EnginePlan plan_for(const InstanceFeatures& features) {
  if (features.variables > kMaxVariables) return EnginePlan::core_guided_alone;
  return prefers_branch_and_bound(features) ? EnginePlan::turns_favouring_branch_and_bound
                                            : EnginePlan::turns_favouring_core_guided;
}

}  // namespace molvane
