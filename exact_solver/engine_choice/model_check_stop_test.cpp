// A stop request that comes while a found model is checked against the instance: the model is not kept
// (only a model checked in full may be printed), the best checked one stays, and every engine ends as
// interrupted, claiming neither an optimum nor unsatisfiability on the strength of the lost model.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/engine_choice/engine_turns.h"
#include "exact_solver/shared_state/answer_status.h"
#include "exact_solver/shared_state/engines.h"

namespace molvane {
namespace {

// More clauses than the checker looks at before its first look for a stop: soft units x1..x12 (weight
// i), hard clauses -x_i | -x_{i+1}, the first of them many times over.
Instance checked_in_pieces() {
  Instance instance;
  for (int var = 1; var <= 12; ++var)
    instance.add_clause(std::vector<int>{var}, static_cast<maxsat::Weight>(var));
  for (int var = 1; var < 12; ++var)
    instance.add_clause(std::vector<int>{-var, -(var + 1)}, maxsat::kHardWeight);
  for (int copy = 0; copy < 40000; ++copy) instance.add_clause(std::vector<int>{-1, -2}, maxsat::kHardWeight);
  return instance;
}

maxsat::Assignment all(const Instance& instance, std::uint8_t value) {
  maxsat::Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, value);
  model[0] = 0;
  return model;
}

TEST(Incumbent, AStopDuringTheCheckKeepsTheLastCheckedBest) {
  const Instance big = checked_in_pieces();
  bool stop = false;
  Incumbent incumbent(big, [&stop] { return stop; });
  ASSERT_TRUE(incumbent.offer(all(big, 0)));  // every soft unit falsified: costs 78
  stop = true;
  maxsat::Assignment cheaper = all(big, 0);
  cheaper[12] = 1;
  EXPECT_FALSE(incumbent.offer(cheaper));
  EXPECT_TRUE(incumbent.check_cut_short());
  EXPECT_TRUE(incumbent.cost() == 78);
  EXPECT_EQ(incumbent.model(), all(big, 0));

  // A small instance is checked in full all the same: its check ends before the first look.
  Instance small;
  small.add_clause(std::vector<int>{1}, 5);
  Incumbent small_incumbent(small, [] { return true; });
  EXPECT_TRUE(small_incumbent.offer(maxsat::Assignment{0, 1}));
  EXPECT_FALSE(small_incumbent.check_cut_short());
}

// One offer of each verdict, in turn, on an instance whose check is cut short when asked to stop; only
// a kept model changes the best.
TEST(Incumbent, TellsWhatCameOfEachOffer) {
  const Instance big = checked_in_pieces();
  bool stop = false;
  Incumbent incumbent(big, [&stop] { return stop; });
  EXPECT_FALSE(incumbent.offer(all(big, 1)));  // x1 and x2 both true: a hard clause is false
  EXPECT_EQ(incumbent.last_verdict(), Incumbent::Verdict::violates_hard);
  EXPECT_FALSE(incumbent.has_model());
  maxsat::Assignment odd = all(big, 0);
  for (int var = 1; var <= 12; var += 2) odd[var] = 1;  // costs 2 + 4 + ... + 12 = 42
  EXPECT_TRUE(incumbent.offer(odd));
  EXPECT_EQ(incumbent.last_verdict(), Incumbent::Verdict::kept);
  EXPECT_FALSE(incumbent.offer(all(big, 0)));  // costs 78
  EXPECT_EQ(incumbent.last_verdict(), Incumbent::Verdict::not_cheaper);
  stop = true;
  maxsat::Assignment even = all(big, 0);
  for (int var = 2; var <= 12; var += 2) even[var] = 1;  // would cost 36
  EXPECT_FALSE(incumbent.offer(even));
  EXPECT_EQ(incumbent.last_verdict(), Incumbent::Verdict::cut_short);
  EXPECT_TRUE(incumbent.cost() == 42);
}

struct EngineCase {
  const char* name;
  EngineResult (*solve)(SearchContext&);
};

const EngineCase kEngines[] = {
    {"core_guided", solve_core_guided},
    // Solution-improving search offers its models from a place of its own.
    {"core_guided_taking_turns",
     [](SearchContext& context) {
       return solve_core_guided(context, CoreGuidedOptions{.first_conflict_budget = 1});
     }},
    {"branch_and_bound",
     [](SearchContext& context) {
       context.options.threads = 1;
       return solve_branch_and_bound(context);
     }},
    {"branch_and_bound_in_cubes",
     [](SearchContext& context) {
       context.options.threads = 2;
       return solve_branch_and_bound(context);
     }},
    {"turns",
     [](SearchContext& context) {
       return solve_by_turns(context, TurnSchedule{.favour_parked = false,
                                                   .favoured_first = std::chrono::microseconds(20),
                                                   .other_first = std::chrono::microseconds(10)});
     }},
    {"enumeration", solve_by_enumeration},
    {"auto", solve_with_best_engine},
};

class ModelCheckStopTest : public ::testing::TestWithParam<EngineCase> {};

// The incumbent's check is stopped at its first look, the engine's own stop flag never set: whatever the
// engine does after losing the model, it must end as interrupted.
TEST_P(ModelCheckStopTest, AnEngineWhoseModelIsLostClaimsNothing) {
  const Instance instance = checked_in_pieces();
  Incumbent incumbent(instance, [] { return true; });
  const std::atomic<bool> never_stop{false};
  SearchContext context(instance, incumbent, never_stop);
  const EngineResult result = GetParam().solve(context);
  EXPECT_EQ(result, EngineResult::interrupted);
  EXPECT_FALSE(incumbent.has_model());
  EXPECT_EQ(context.failure, "");
  std::string problem;
  EXPECT_EQ(answer_status(result, context, problem), maxsat::Status::unknown);
  EXPECT_EQ(problem, "");
}

INSTANTIATE_TEST_SUITE_P(Engines, ModelCheckStopTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molvane
