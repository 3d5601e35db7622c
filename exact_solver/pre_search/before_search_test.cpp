// What is settled before any engine: by the free lower bounds, the greedy pass and the hard clauses' check.
#include "exact_solver/pre_search/before_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "maxsat_core/reader.h"

namespace molvane {
namespace {

TEST(BeforeSearch, SettlesWhatNeedsNoSearch) {
  const struct {
    const char* what;
    const char* instance;  // 2022 format: `h` hard, a weight soft
    std::optional<EngineResult> settled;
    Cost lower_bound;
    std::optional<Cost> incumbent_cost;
    bool hard_clauses_checked;  // the SAT solver holding them is left for the engine
  } cases[] = {
      // x1 and not x1 are both wanted: every model pays the lighter; the greedy pass pays no more.
      {"complementary soft units met by the greedy pass", "3 1 0\n5 -1 0\nh 1 2 0\n1 2 0\n",
       EngineResult::optimum_proved, 3, 3, false},
      {"empty soft clauses are paid by every model", "7 0\n2 1 0\nh -1 2 0\n", EngineResult::optimum_proved,
       7, 7, false},
      // Pairwise exclusive, all wanted: the optimum (2) needs a search; the greedy pass's model satisfies the
      // hard clauses, so they need no check.
      {"soft clauses in conflict through hard ones", "1 1 0\n1 2 0\n1 3 0\nh -1 -2 0\nh -1 -3 0\nh -2 -3 0\n",
       std::nullopt, 0, 2, false},
      // The greedy pass satisfies x1 first and is left with a false hard clause; the check finds x1 false.
      {"a greedy start that falsifies a hard clause", "5 1 0\nh -1 2 0\nh -1 -2 0\n", std::nullopt, 0, 5,
       true},
      {"hard clauses without a model", "h 1 0\nh -1 2 0\nh -2 0\n1 3 0\n", EngineResult::hard_unsatisfiable,
       0, std::nullopt, false},
  };
  const std::atomic<bool> never_stop{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    maxsat::Instance instance = maxsat::parse_instance(c.instance, "case");
    Incumbent incumbent(instance);
    SearchContext context{instance, incumbent, never_stop};
    EXPECT_EQ(settle_before_search(context, &instance), c.settled);
    EXPECT_EQ(context.bounds.lower(), c.lower_bound);
    EXPECT_EQ(incumbent.has_model(), c.incumbent_cost.has_value());
    EXPECT_EQ(context.hard_clauses != nullptr, c.hard_clauses_checked);
    if (incumbent.has_model() && c.incumbent_cost) {
      EXPECT_EQ(incumbent.cost(), *c.incumbent_cost);
    }
  }
}

// Where the instance is not lent, no greedy start is made: the hard clauses' check gives the first model
// (and leaves its SAT solver) even where the greedy pass would have made one that needs no check.
TEST(BeforeSearch, NoGreedyStartWithoutTheInstanceLent) {
  const char* const text = "1 1 0\n1 2 0\n1 3 0\nh -1 -2 0\nh -1 -3 0\nh -2 -3 0\n";
  const std::atomic<bool> never_stop{false};
  for (const bool lent : {true, false}) {
    SCOPED_TRACE(lent ? "lent" : "not lent");
    maxsat::Instance instance = maxsat::parse_instance(text, "case");
    Incumbent incumbent(instance);
    SearchContext context{instance, incumbent, never_stop};
    EXPECT_EQ(settle_before_search(context, lent ? &instance : nullptr), std::nullopt);
    EXPECT_TRUE(incumbent.has_model());
    EXPECT_EQ(context.hard_clauses != nullptr, !lent);
  }
}

// A model from the run file that pays only for the lighter of two complementary soft units is optimal.
TEST(BeforeSearch, RunFileModelMeetingTheUnitClauseBound) {
  maxsat::Instance instance = maxsat::parse_instance("3 1 0\n5 -1 0\n2 -2 0\nh 1 3 0\n", "case");
  const std::atomic<bool> never_stop{false};
  Incumbent incumbent(instance);
  ASSERT_TRUE(incumbent.offer(maxsat::Assignment{0, 0, 0, 1}));
  SearchContext context{instance, incumbent, never_stop};
  EXPECT_EQ(settle_before_search(context, nullptr), EngineResult::optimum_proved);
  EXPECT_EQ(context.bounds.lower(), 3u);
}

// A model from the run file satisfies the hard clauses: nothing is left for the check to prove.
TEST(BeforeSearch, RunFileModelNeedsNoCheck) {
  maxsat::Instance instance = maxsat::parse_instance("1 1 0\n1 2 0\nh -1 -2 0\n", "case");
  const std::atomic<bool> never_stop{false};
  Incumbent incumbent(instance);
  ASSERT_TRUE(incumbent.offer(maxsat::Assignment{0, 1, 0}));
  SearchContext context{instance, incumbent, never_stop};
  EXPECT_EQ(settle_before_search(context, nullptr), std::nullopt);
  EXPECT_EQ(context.hard_clauses, nullptr);
  EXPECT_EQ(incumbent.cost(), 1u);
}

TEST(BeforeSearch, StopRequestedBeforeAnyModel) {
  maxsat::Instance instance = maxsat::parse_instance("1 1 0\nh -1 2 0\n", "case");
  const std::atomic<bool> stop{true};
  Incumbent incumbent(instance);
  SearchContext context{instance, incumbent, stop};
  EXPECT_EQ(settle_before_search(context, nullptr), EngineResult::interrupted);
  EXPECT_FALSE(incumbent.has_model());
}

}  // namespace
}  // namespace molvane
