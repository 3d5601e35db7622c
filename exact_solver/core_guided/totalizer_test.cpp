// The totalizer counts correctly at every bound it was extended to: "at most k-1 inputs true" is
// satisfiable together with a fixed input assignment exactly when that assignment has fewer than k true.
#include "exact_solver/core_guided/totalizer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace molvane {
namespace {

// Every input pattern against every encoded output, after growing the bound in the given steps.
void expect_exact_counts(int inputs, const std::vector<int>& bounds) {
  const std::atomic<bool> never_stop{false};
  SatOracle oracle(never_stop, inputs);
  std::vector<int> lits;
  for (int var = 1; var <= inputs; ++var) lits.push_back(var);
  Totalizer totalizer(oracle, lits, bounds.front());
  for (int bound : bounds) totalizer.extend(oracle, bound);
  ASSERT_EQ(totalizer.bound(), std::min(bounds.back(), inputs));
  for (unsigned pattern = 0; pattern < (1u << inputs); ++pattern) {
    std::vector<int> assumed;
    int true_inputs = 0;
    for (int var = 1; var <= inputs; ++var) {
      const bool value = pattern >> (var - 1) & 1;
      true_inputs += value;
      assumed.push_back(value ? var : -var);
    }
    for (int k = 1; k <= totalizer.bound(); ++k) {
      assumed.push_back(-totalizer.at_least(k));
      const SatResult expected = true_inputs < k ? SatResult::satisfiable : SatResult::unsatisfiable;
      EXPECT_EQ(oracle.solve(assumed), expected) << inputs << " inputs, pattern " << pattern << ", k " << k;
      assumed.pop_back();
    }
  }
}

TEST(TotalizerTest, CountsExactlyUpToItsBound) {
  const struct {
    int inputs;
    std::vector<int> bounds;
  } cases[] = {
      {1, {1}},    {2, {2}},    {5, {1, 2, 3, 4, 5}},
      {6, {2, 6}}, {7, {1, 4}}, {6, {3, 3, 9}},  // extending to the same bound, and past the number of inputs
  };
  for (const auto& c : cases) expect_exact_counts(c.inputs, c.bounds);
}

// A retired counter constrains nothing any more: every input pattern has a model, in which every output
// is true.
TEST(TotalizerTest, RetiredConstrainsNoInput) {
  const std::atomic<bool> never_stop{false};
  SatOracle oracle(never_stop, 4);
  const Totalizer totalizer(oracle, {1, 2, 3, 4}, 3);
  totalizer.retire(oracle);
  for (unsigned pattern = 0; pattern < 16; ++pattern) {
    std::vector<int> assumed;
    for (int var = 1; var <= 4; ++var) assumed.push_back(pattern >> (var - 1) & 1 ? var : -var);
    EXPECT_EQ(oracle.solve(assumed), SatResult::satisfiable) << pattern;
    for (int k = 1; k <= totalizer.bound(); ++k) EXPECT_TRUE(oracle.value(totalizer.at_least(k))) << k;
  }
}

// Debug builds check the preconditions: a count over no inputs, or an output beyond the bound.
#ifndef NDEBUG
TEST(TotalizerDeathTest, RejectsNoInputsAndOutputsBeyondItsBound) {
  const std::atomic<bool> never_stop{false};
  SatOracle oracle(never_stop, 3);
  EXPECT_DEATH(Totalizer(oracle, {}, 1), "empty");
  const Totalizer totalizer(oracle, {1, 2, 3}, 2);
  EXPECT_DEATH(totalizer.at_least(3), "bound");
  EXPECT_DEATH(totalizer.at_least(0), "bound");
}
#endif

}  // namespace
}  // namespace molvane
