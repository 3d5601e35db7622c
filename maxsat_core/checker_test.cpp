#include "maxsat_core/checker.h"

#include <gtest/gtest.h>

#include "maxsat_core/reader.h"

namespace maxsat {
namespace {

// Hard: (1 v 2), (-1 v 3). Soft: (-2) max weight, (-3) max weight, (1) max weight, (2 v 3) weight 5,
// and an empty soft clause of weight 4, which every assignment falsifies.
const Instance& example() {
  static const Instance instance = parse_instance(
      "h 1 2 0\n"
      "h -1 3 0\n"
      "9223372036854775807 -2 0\n"
      "9223372036854775807 -3 0\n"
      "9223372036854775807 1 0\n"
      "5 2 3 0\n"
      "4 0\n",
      "example");
  return instance;
}

struct Case {
  Assignment model;
  bool hard_satisfied;
  std::optional<std::size_t> violated_hard;
  const char* cost;
};

TEST(Evaluate, HandMadeAssignments) {
  const Case cases[] = {
      {{0, 1, 0, 1}, true, std::nullopt, "9223372036854775811"},   // -3 falsified, + empty clause
      {{0, 0, 1, 0}, true, std::nullopt, "18446744073709551618"},  // -2 and 1 falsified
      {{0, 0, 0, 0}, false, 0, "9223372036854775816"},             // 1 v 2 fails; 1 and 2 v 3 falsified
      {{0, 1, 0, 0}, false, 1, "9"},                               // -1 v 3 fails
      {{0, 1, 1, 1}, true, std::nullopt, "18446744073709551618"},  // -2, -3 falsified
      {{9, 0, 7, 5}, true, std::nullopt, "27670116110564327425"},  // any nonzero byte is true
      {{0, 1, 0}, false, 0, "27670116110564327430"},               // too short: nothing holds
  };
  for (const Case& c : cases) {
    const Evaluation e = evaluate(example(), c.model);
    EXPECT_EQ(e.hard_satisfied, c.hard_satisfied);
    EXPECT_EQ(e.violated_hard, c.violated_hard);
    EXPECT_EQ(to_decimal(e.cost), c.cost);
  }
}

TEST(Evaluate, EmptyHardClauseIsNeverSatisfied) {
  const Instance instance = parse_instance("h 0\n1 1 0\n", "x");
  const Evaluation e = evaluate(instance, {0, 1});
  EXPECT_FALSE(e.hard_satisfied);
  EXPECT_EQ(e.violated_hard, 0u);
}

// The check of a big instance ends at a stop request between pieces, with nothing; the first piece is
// always checked, so that a small instance gets its whole answer however soon a stop came.
TEST(Evaluate, AStopEndsTheCheckOnlyAfterTheFirstPiece) {
  Instance big;
  for (int copy = 0; copy < 100000; ++copy) big.add_clause(std::vector<int>{1}, 2);
  const Assignment falsifies_all = {0, 0};
  int looks = 0;
  const std::optional<Evaluation> whole = evaluate(big, falsifies_all, [&looks] {
    ++looks;
    return false;
  });
  ASSERT_TRUE(whole.has_value());
  EXPECT_TRUE(whole->cost == 200000);
  EXPECT_GT(looks, 1);
  for (int stop_at = 1; stop_at <= looks; ++stop_at) {
    int look = 0;
    EXPECT_FALSE(evaluate(big, falsifies_all, [&] { return ++look == stop_at; }).has_value()) << stop_at;
  }
  const std::optional<Evaluation> small = evaluate(example(), {0, 1, 0, 0}, [] { return true; });
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->hard_satisfied, evaluate(example(), {0, 1, 0, 0}).hard_satisfied);
  EXPECT_TRUE(small->cost == evaluate(example(), {0, 1, 0, 0}).cost);
}

}  // namespace
}  // namespace maxsat
