// The violation counter answers each question exactly, in whatever order the searches ask them: a
// solution-improving search lowers the bound, a neighbourhood that grew asks a fresh counter a higher one.
#include "exact_solver/core_guided/violation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace molvane {
namespace {

TEST(ViolationCounterTest, AllowsExactlyTheViolationsAskedFor) {
  constexpr int kViolations = 5;
  const std::vector<std::vector<int>> question_orders = {{4, 3, 1, 0}, {0, 2, 4}, {2, 2, 1, 3}};
  for (const std::vector<int>& questions : question_orders) {
    const std::atomic<bool> never_stop{false};
    SatOracle oracle(never_stop, kViolations);
    std::vector<int> violations;  // violation i is true when variable i is false
    for (int var = 1; var <= kViolations; ++var) violations.push_back(-var);
    ViolationCounter counter(violations);
    ASSERT_EQ(counter.size(), violations.size());
    for (const int allowed : questions) {
      const int bound = counter.at_most(oracle, allowed);
      for (int violated = 0; violated <= kViolations; ++violated) {
        std::vector<int> assumed{bound};
        for (int var = 1; var <= kViolations; ++var) assumed.push_back(var <= violated ? -var : var);
        const SatResult expected = violated <= allowed ? SatResult::satisfiable : SatResult::unsatisfiable;
        EXPECT_EQ(oracle.solve(assumed), expected) << "allowed " << allowed << ", violated " << violated;
      }
    }
  }
}

}  // namespace
}  // namespace molvane
