// The choice between engines: the fitted rule at its boundaries, and the features it reads.
#include "exact_solver/engine_choice/engine_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace molvane {
namespace {

// The rule's boundaries, with the benchmark instances that placed them.
TEST(EngineChoice, FollowsTheFittedRule) {
  struct Case {
    const char* instance;
    InstanceFeatures features;
    bool branch_and_bound;
  };
  const Case cases[] = {
      {"brock200_4 (unweighted, hard clauses)", {200, 1.0, 1.0}, true},
      {"s2v200c1200", {200, 6.0, 1.0}, true},
      {"ram_k3_n10", {45, 7.3, 124.0}, true},
      {"auctions paths", {70, 1.0, 12.8}, false},
      {"CGSS_18", {304, 1.3, 27400.0}, false},
      {"weighted, many soft clauses, huge spread", {50, 10.0, 1e6}, true},
      {"weighted, just under 2 soft clauses per variable", {50, 1.99, 3.0}, false},
      {"unweighted, 400 variables", {400, 0.5, 1.0}, true},
      {"unweighted, 401 variables", {401, 0.5, 1.0}, false},
      {"414.wcsp", {856, 0.4, 1000.0}, false},
      {"unweighted but large", {25796, 0.26, 1.0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prefers_branch_and_bound(c.features), c.branch_and_bound) << c.instance;
  }
}

// Turns wherever branch and bound can run, the rule deciding who is favoured; core-guided search alone
// beyond.
TEST(EngineChoice, PlansTurnsOnInstancesBranchAndBoundCanTake) {
  EXPECT_EQ(plan_for({200, 6.0, 1.0}), EnginePlan::turns_favouring_branch_and_bound);
  EXPECT_EQ(plan_for({70, 1.0, 12.8}), EnginePlan::turns_favouring_core_guided);
  EXPECT_EQ(plan_for({401, 0.5, 1.0}), EnginePlan::core_guided_alone);
}

TEST(EngineChoice, ComputesTheFeatures) {
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1, 2}, 3);
  instance.add_clause(std::vector<int>{-1}, 12);
  instance.add_clause(std::vector<int>{-2, 4}, maxsat::kHardWeight);
  const InstanceFeatures features = features_of(instance);
  EXPECT_EQ(features.variables, 4);
  EXPECT_DOUBLE_EQ(features.soft_per_variable, 0.5);
  EXPECT_DOUBLE_EQ(features.weight_spread, 4.0);
}

}  // namespace
}  // namespace molvane
