#include "exact_solver/sat/sat_oracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "test_support/random_instances.h"

namespace molvane {
namespace {

// Solves on the calling thread and on a thread of their own (what formulas of millions of literals get)
// answer alike: models and cores, over the instance's variables and new ones, in the room a reserve made
// for them and past it.
TEST(SatOracle, AnswersAlikeWhereverItSolvesAndPlacesVariables) {
  enum class Mode { plain, watched, reserved, watched_and_reserved };
  for (const Mode mode : {Mode::plain, Mode::watched, Mode::reserved, Mode::watched_and_reserved}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::atomic<bool> never{false};
    SatOracle oracle(never, 3);
    if (mode == Mode::watched || mode == Mode::watched_and_reserved) oracle.watch_solves_from(0);
    // Room for 5 and 6, or (watched) for 4 alone: 5 grows the tables on the solving thread.
    if (mode == Mode::reserved) oracle.reserve(4, 2);
    if (mode == Mode::watched_and_reserved) oracle.reserve(4);
    oracle.add_clause(std::vector{1, 2});
    oracle.add_clause(std::vector{-1, 3});
    const std::vector<int> contradicting{-2, -3};
    ASSERT_EQ(oracle.solve(contradicting), SatResult::unsatisfiable);
    EXPECT_EQ(oracle.core(contradicting), contradicting);
    ASSERT_EQ(oracle.solve(std::vector{-2}), SatResult::satisfiable);
    EXPECT_EQ(oracle.model(3), (maxsat::Assignment{0, 1, 0, 1}));
    // 4 forces 5 and 6, which force -1 and 2.
    const int a = oracle.new_var(), b = oracle.new_var(), c = oracle.new_var();
    oracle.add_clause(std::vector{-a, b});
    oracle.add_clause(std::vector{-b, c});
    oracle.add_clause(std::vector{-c, -1});
    oracle.keep_preferring(-b);
    ASSERT_EQ(oracle.solve(std::vector{a}), SatResult::satisfiable);
    EXPECT_TRUE(oracle.value(a) && oracle.value(b) && oracle.value(c) && !oracle.value(1) && oracle.value(2));
    const std::vector<int> both{a, 1};
    ASSERT_EQ(oracle.solve(both), SatResult::unsatisfiable);
    EXPECT_EQ(oracle.core(both), both);
    oracle.add_unit(-3);
    ASSERT_EQ(oracle.solve({}), SatResult::satisfiable);
    EXPECT_TRUE(oracle.value(2) && !oracle.value(1) && !oracle.value(a));
  }
}

// Ten pigeons in nine holes, each pigeonhole clause guarded by `guard`: assumed, CDCL needs far longer
// than any test; without it the formula is easy.
constexpr int kGuard = 91;
void add_guarded_pigeonhole(SatOracle& oracle) {
  const maxsat::Instance pigeons = test_support::pigeons_in_holes(10, 9);
  for (std::size_t i = 0; i < pigeons.num_clauses(); ++i) {
    std::vector<int> clause(pigeons.clause(i).begin(), pigeons.clause(i).end());
    clause.push_back(-kGuard);
    oracle.add_clause(clause);
  }
}

// A stop request answered at once by a watched solve deep in a refutation, even while CaDiCaL does not
// look at it (deaf here, for as long as the test wants); the solver is whole afterwards: the next calls
// wait for the solve left running, then answer right.
TEST(SatOracle, AStopEndsAWatchedSolveAtOnceAndTheSolverGoesOn) {
  std::atomic<bool> stop{false};
  std::atomic<bool> solver_may_end{false};
  const std::atomic<bool> never{false};
  SatOracle oracle(stop, kGuard);
  oracle.watch_solves_from(0);
  oracle.keep_solver_deaf_to_stop();
  oracle.also_stop_on(&solver_may_end);
  add_guarded_pigeonhole(oracle);
  std::thread requester([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.store(true);
  });
  EXPECT_EQ(oracle.solve(std::vector{kGuard}), SatResult::unknown);
  requester.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(oracle.work_done(), 0);  // read while the solve still runs
  // Given while it runs, without waiting for it (the solve would never end: CaDiCaL is deaf to the stop),
  // and in the formula once it has ended.
  const int other = oracle.new_var();
  oracle.add_clause(std::vector{-kGuard, other});
  oracle.keep_preferring(-other);
  solver_may_end.store(true);
  oracle.also_stop_on(nullptr);  // waits for the solve left running
  oracle.stop_on(never);
  ASSERT_EQ(oracle.solve(std::vector{-kGuard}), SatResult::satisfiable);
  EXPECT_FALSE(oracle.value(kGuard));
  ASSERT_EQ(oracle.solve(std::vector{kGuard, -other}, 1000), SatResult::unsatisfiable);
  oracle.add_unit(kGuard);
  EXPECT_EQ(oracle.solve({}, 100), SatResult::unknown);  // the budget, not the stop, ends it
}

// Freed with a solve still running (a library user who drops the solver after a stop): the destructor
// waits for it, and the sanitizer builds see nothing left behind.
TEST(SatOracle, FreedWhileAnAbandonedSolveRuns) {
  std::atomic<bool> stop{false};
  std::atomic<bool> solver_may_end{false};
  auto oracle = std::make_unique<SatOracle>(stop, kGuard);
  oracle->watch_solves_from(0);
  oracle->keep_solver_deaf_to_stop();
  oracle->also_stop_on(&solver_may_end);
  add_guarded_pigeonhole(*oracle);
  stop.store(true);
  EXPECT_EQ(oracle->solve(std::vector{kGuard}), SatResult::unknown);
  std::thread ender([&solver_may_end] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    solver_may_end.store(true);
  });
  oracle.reset();
  ender.join();
}

}  // namespace
}  // namespace molvane
