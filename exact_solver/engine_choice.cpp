// The choice between the engines, fitted on the bundled benchmark (105 instances; both engines from the
// first stage's run file, 15 s for random and crafted, 8 s for industrial and edge cases, 2-core machine
// shared with other jobs).
//
// Branch and bound proved 30 of the 54 random and crafted instances, core-guided search 21, all of them
// among the 30; where core-guided search won, the margin was under 1 s (c-fat200-1.clq.wcnf 0.3 s against
// 0.9 s). Branch and bound alone proved e.g. hamming6-4 (0.6 s), johnson8-2-4 in both forms (0.1 s,
// 0.2 s), ram_k3_n10 (3.3 s), the random rpms/rwpms (6-7 s) and nv30/k3 cost 15 (0.1 s).
//
// Core-guided search proved all 17 industrial instances but g2_n56e57_n61e85, which neither proved;
// branch and bound missed four with 856 to 9306 variables (satellite02ac, 414.wcsp, f49-DC_TotalLoss,
// staff-scheduling) and was 0.5 to 1.9 s slower on small weighted ones: auctions (86 and 70 variables,
// one soft clause per variable, weight spread 9.5 and 12.8), spot5_wt-54 (0.7 per variable), CGSS_18
// (304 variables, 1.3 per variable, spread 27400). Edge cases: both instant.
//
// So: branch and bound up to 400 variables (wins reach 256, losses start at 856) when the instance is
// unweighted (the clique encodings with thousands of hard clauses included: brock200_4, c-fat200-1), or
// weighted with at least 2 soft clauses per variable (wins: 5 to 15; losses: 1.3 and below). How far the
// weights are spread does not enter: branch and bound's bounds do not depend on it, while core-guided
// search on small dense formulas with many distinct weights of similar size splits every core into
// remainders (18 variables, 215 soft clauses with weights from 5e10 to 1e14: 8 s against 0.02 s). The
// run file's cost, as an estimate of the optimum, did not separate the data: nv30/k3 with cost 9 went to
// branch and bound in 0.0 s against 9.8 s, spot5_wt-54 with cost 37 the other way, so it is not part of
// the rule. (These figures predate backward resolution, mirror symmetry and cubes on several cores, which
// made branch and bound faster on the same instances: 46 of the 54 are now proved within 30 s, and none
// of the industrial ones moved to it.)
//
// Before either, an instance small enough to enumerate (see enumeration.h) is enumerated.
#include "engine_choice.h"

#include <algorithm>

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
  if (enumeration_cost(context.instance) <= kEnumerationBudget) return solve_by_enumeration(context);
  return prefers_branch_and_bound(features_of(context.instance)) ? solve_branch_and_bound(context)
                                                                 : solve_core_guided(context);
}

}  // namespace molvane
