// The bounds' invariants, and how a part's bounds carry over to the whole instance's.
#include "exact_solver/shared_state/bounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace molvane {
namespace {

// Soft unit clauses x1 (weight 3) and x2 (weight 5): all false costs 8.
maxsat::Instance two_units() {
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1}, 3);
  instance.add_clause(std::vector<int>{2}, 5);
  return instance;
}

TEST(Bounds, LowerBoundOnlyRisesAndStopsAtTheSoftWeightTotal) {
  const maxsat::Instance instance = two_units();
  Incumbent incumbent(instance);
  Bounds bounds(incumbent, instance.total_soft_weight());
  std::vector<Cost> notified;
  bounds.on_raised = [&](Cost lower, Cost upper) {
    notified.push_back(lower);
    EXPECT_EQ(upper, ~Cost{0});  // no model yet
  };
  for (const Cost bound : {Cost{2}, Cost{1}, Cost{2}, Cost{6}, Cost{100}}) bounds.raise_lower_bound(bound);
  EXPECT_EQ(bounds.lower(), 8u);
  EXPECT_EQ(notified, (std::vector<Cost>{2, 6, 8}));
  EXPECT_FALSE(bounds.met());
}

TEST(Bounds, MetOnlyWhenTheLowerBoundReachesACheckedModel) {
  const maxsat::Instance instance = two_units();
  Incumbent incumbent(instance);
  Bounds bounds(incumbent, instance.total_soft_weight());
  bounds.raise_lower_bound(3);
  EXPECT_FALSE(bounds.met());
  ASSERT_TRUE(incumbent.offer({0, 0, 1}));  // costs 3
  EXPECT_TRUE(bounds.met());
}

TEST(Bounds, APartsBoundsAndModelsCarryOverToTheWholeByTheLeftOutCost) {
  // The whole: x1 (weight 3) is left out at cost 3; the part is x2 alone.
  const maxsat::Instance whole_instance = two_units();
  maxsat::Instance part_instance;
  part_instance.add_clause(std::vector<int>{1}, 5);  // the whole's x2
  Incumbent whole_incumbent(whole_instance);
  Bounds whole(whole_incumbent, whole_instance.total_soft_weight());
  whole.raise_lower_bound(4);  // known before the split: the part costs at least 1
  Incumbent part_incumbent(part_instance);
  Bounds part(part_incumbent, part_instance.total_soft_weight());
  part.report_to(whole, 3, [](const Assignment& model) { return Assignment{0, 0, model[1]}; });
  EXPECT_EQ(part.lower(), 1u);
  EXPECT_EQ(whole.lower(), 4u);

  part.raise_lower_bound(2);
  EXPECT_EQ(whole.lower(), 5u);
  ASSERT_TRUE(part_incumbent.offer({0, 0}));  // costs 5 on the part, 8 on the whole
  ASSERT_TRUE(whole_incumbent.has_model());
  EXPECT_EQ(whole_incumbent.cost(), 8u);
  part.raise_lower_bound(5);
  EXPECT_TRUE(part.met());
  EXPECT_TRUE(whole.met());
  EXPECT_EQ(whole.lower(), 8u);
}

}  // namespace
}  // namespace molvane
