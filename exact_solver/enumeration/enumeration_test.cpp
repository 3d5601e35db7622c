// The enumeration's budget: an instance is enumerated when its clause visits fit the budget exactly, and left
// to the engines one visit short of it. The visits are worked out by hand: each literal once to set the
// walk up, and per variable its occurrences (in merged clauses) times its flips, the rarest variable
// flipping every other step of the 2^n.
#include "exact_solver/enumeration/enumeration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "test_support/brute_force.h"

namespace molvane {
namespace {

struct BudgetEdge {
  const char* name;
  maxsat::Instance instance;
  std::uint64_t visits;
};

// Soft units x1..x3: seven flips of one occurrence each, after three literals.
maxsat::Instance units() {
  maxsat::Instance instance;
  for (int x = 1; x <= 3; ++x) instance.add_clause(std::vector<int>{x}, 1);
  return instance;
}

// x1 occurs once, x2 and x3 twice each (a copied clause counts once in the walk, each copy in the set-up):
// 7 literals, then 4 flips of x1, 2 of x2 and 1 of x3.
maxsat::Instance copies_and_hard() {
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1}, 3);
  instance.add_clause(std::vector<int>{2, 3}, maxsat::kHardWeight);
  instance.add_clause(std::vector<int>{-2, 3}, 2);
  instance.add_clause(std::vector<int>{-2, 3}, 5);
  return instance;
}

TEST(Enumeration, BudgetEdge) {
  const BudgetEdge edges[] = {
      {"units", units(), 3 + 4 * 1 + 2 * 1 + 1 * 1},
      {"copies_and_hard", copies_and_hard(), 7 + 4 * 1 + 2 * 2 + 1 * 2},
  };
  const std::atomic<bool> never_stop{false};
  for (const BudgetEdge& edge : edges) {
    SCOPED_TRACE(edge.name);
    {
      Incumbent incumbent(edge.instance);
      SearchContext context(edge.instance, incumbent, never_stop);
      EXPECT_FALSE(solve_by_enumeration_within(context, edge.visits - 1).has_value());
      EXPECT_FALSE(incumbent.has_model());
    }
    Incumbent incumbent(edge.instance);
    SearchContext context(edge.instance, incumbent, never_stop);
    ASSERT_EQ(solve_by_enumeration_within(context, edge.visits), EngineResult::optimum_proved);
    const std::optional<test_support::BruteForce> best = test_support::brute_force(edge.instance);
    ASSERT_TRUE(best.has_value());
    EXPECT_TRUE(incumbent.cost() == best->optimum);
    EXPECT_TRUE(context.bounds.lower() == best->optimum);
  }
}

}  // namespace
}  // namespace molvane
