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

}  // namespace
}  // namespace maxsat
