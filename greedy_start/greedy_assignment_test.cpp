#include "greedy_start/greedy_assignment.h"

#include <gtest/gtest.h>

#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "test_support/random_instances.h"

namespace greedy {
namespace {

// What the start says it leaves false must be what it leaves false: a start taken as optimal on that word
// is printed without any search. Conflicting hard units and an empty soft clause are in the mix.
TEST(InitialAssignment, CountsWhatItLeavesFalse) {
  const std::string conflicts = "h 1 0\nh -1 0\nh -1 2 0\n7 0\n3 -2 0\n";
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const maxsat::Instance instance = maxsat::parse_instance(
        conflicts + test_support::random_clauses_text(seed, 30, 120, 3, 2, seed % 3 == 0 ? 1 : 1000),
        "random");
    const Formula f = build_formula(instance);
    Rng rng(seed);
    const StartingPoint start = initial_assignment(f, rng, 15);
    ASSERT_EQ(start.value.size(), f.num_vars + 1u);
    for (std::uint8_t v : start.value) ASSERT_LE(v, 1);
    std::size_t falsified_hard = 0;
    for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
      bool satisfied = false;
      for (Lit lit : f.clause(c)) satisfied |= start.value[var_of(lit)] != (is_negated(lit) ? 1 : 0);
      if (!satisfied && f.is_hard(c)) ++falsified_hard;
    }
    EXPECT_EQ(start.falsified_hard, falsified_hard) << "seed " << seed;
    EXPECT_EQ(start.cost, maxsat::evaluate(instance, start.value).cost) << "seed " << seed;
  }
}

// Memory handed over for reuse holds whatever was there before: the start must not depend on it.
TEST(InitialAssignment, ReusedStorageLeavesTheStartAsItIs) {
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    maxsat::Instance instance = maxsat::parse_instance(
        test_support::random_clauses_text(seed, 40, 150, 3, 2, seed % 2 == 0 ? 1 : 50), "random");
    const Formula f = take_formula(instance);
    Rng fresh_rng(seed), reusing_rng(seed);
    const StartingPoint fresh = initial_assignment(f, fresh_rng, 15);
    const StartingPoint reusing =
        initial_assignment(f, reusing_rng, 15, {}, std::vector<std::size_t>(f.num_clauses() + 3, SIZE_MAX));
    EXPECT_EQ(reusing.value, fresh.value) << "seed " << seed;
    EXPECT_EQ(reusing.falsified_hard, fresh.falsified_hard) << "seed " << seed;
    EXPECT_EQ(reusing.cost, fresh.cost) << "seed " << seed;
  }
}

TEST(InitialAssignment, SatisfiesUnitsThenPropagates) {
  // The hard unit forces 1; then 2 and 3 follow through the hard binaries, and the heavier soft unit on 4
  // wins over the lighter opposite one.
  const Formula f = build_formula(maxsat::parse_instance("h 1 0\nh -1 2 0\nh -2 3 0\n5 4 0\n2 -4 0\n", "t"));
  Rng rng(3);
  const StartingPoint start = initial_assignment(f, rng, 15);
  EXPECT_EQ(start.value, (std::vector<std::uint8_t>{0, 1, 1, 1, 1}));
  EXPECT_EQ(start.falsified_hard, 0u);
  EXPECT_EQ(start.cost, 2u);
}

}  // namespace
}  // namespace greedy
