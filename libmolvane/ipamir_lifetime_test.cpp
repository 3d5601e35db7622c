// What a solve leaves behind: every thread it starts has ended when ipamir_solve returns (with one
// branch-and-bound thread and with the default), the terminate callback is only ever called from the
// thread that called ipamir_solve, released solvers leave nothing running, and the resident memory stays
// flat over a thousand solves of a growing formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libmolvane/incremental_solver.h"
#include "molvane/ipamir.h"
#include "test_support/process_stats.h"
#include "test_support/random_instances.h"

namespace {

using Clock = std::chrono::steady_clock;

// A soft clause goes in as a hard clause with a fresh literal of its own that costs the clause's weight.
void load(void* solver, const maxsat::Instance& instance) {
  std::int32_t next_var = instance.num_vars;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    const std::span<const int> lits = instance.clause(i);
    for (int lit : lits) ipamir_add_hard(solver, lit);
    if (!instance.is_hard(i)) {
      ipamir_add_hard(solver, ++next_var);
      ipamir_add_soft_lit(solver, next_var, instance.weights[i]);
    }
    ipamir_add_hard(solver, 0);
  }
}

// The least-weight model of a random 3-SAT formula of 200 variables at three clauses a variable, every
// variable's truth costing 1 to 100: small enough for branch and bound (with its workers, and the local
// search that starts beside it after half a second), and more than a second's work for it.
maxsat::Instance min_weight_3sat() {
  constexpr int kVars = 200, kClauses = 3 * kVars;
  std::mt19937_64 random(2027);
  maxsat::Instance instance;
  instance.num_vars = kVars;
  for (int clause = 0; clause < kClauses; ++clause) {
    std::vector<int> lits(3);
    for (int& lit : lits) {
      const int var = 1 + static_cast<int>(random() % kVars);
      lit = random() % 2 ? var : -var;
    }
    instance.add_clause(lits, maxsat::kHardWeight);
  }
  for (int var = 1; var <= kVars; ++var) instance.add_clause(std::vector<int>{-var}, 1 + random() % 100);
  return instance;
}

maxsat::Instance pigeons() {
  maxsat::Instance instance = test_support::pigeons_in_holes(45, 44);
  instance.num_vars = 45 * 44;
  return instance;
}

// Stops the solve once `stop_at` has passed and the process has had `wanted_threads` (on a slow or busy
// machine the helpers may start late), or at the latest `give_up_at`; records the most threads the process
// had at any call and whether every call came from the thread that solves.
struct Watch {
  Clock::time_point stop_at;
  Clock::time_point give_up_at = Clock::time_point::max();
  std::size_t wanted_threads = 0;
  std::thread::id solving_thread = std::this_thread::get_id();
  std::size_t most_threads = 0;
  int calls = 0;
  bool called_elsewhere = false;
};

int stop_when_due(void* state) {
  auto& watch = *static_cast<Watch*>(state);
  ++watch.calls;
  watch.called_elsewhere |= std::this_thread::get_id() != watch.solving_thread;
  watch.most_threads = std::max(watch.most_threads, test_support::thread_count());
  const Clock::time_point now = Clock::now();
  return (now >= watch.stop_at && watch.most_threads >= watch.wanted_threads) || now >= watch.give_up_at;
}

// The threads of the process once those that are ending have gone: a thread that join() has waited for
// may stay listed for a moment, one still running stays.
std::size_t settled_thread_count(std::size_t expected) {
  std::size_t threads = test_support::thread_count();
  for (int look = 0; look < 100 && threads > expected; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    threads = test_support::thread_count();
  }
  return threads;
}

// Sets MOLVANE_THREADS for the solvers made while it lives (ipamir_init reads it).
class ThreadsVariable {
 public:
  explicit ThreadsVariable(const char* value) {
    if (value) setenv("MOLVANE_THREADS", value, 1);
  }
  ~ThreadsVariable() { unsetenv("MOLVANE_THREADS"); }
  ThreadsVariable(const ThreadsVariable&) = delete;
  ThreadsVariable& operator=(const ThreadsVariable&) = delete;
};

struct ThreadCase {
  const char* name;
  maxsat::Instance (*instance)();
  const char* threads_variable;  // null: the default
  double stop_after_seconds;
  std::size_t least_threads_while_solving;  // beside the test's own: the helpers the solve starts
  bool one_less_on_one_core = false;        // the linear search beside core-guided search wants two
};

class ThreadsOfASolve : public ::testing::TestWithParam<ThreadCase> {};

// Two solves of the same problem, each interrupted: after each, and after the release, the process has
// the threads it had before; meanwhile the solve did run threads of its own beside the caller's.
TEST_P(ThreadsOfASolve, AllEndBeforeTheSolveReturns) {
  const ThreadCase& c = GetParam();
  const ThreadsVariable variable(c.threads_variable);
  const std::size_t before = test_support::thread_count_before_threads();
  void* solver = ipamir_init();
  load(solver, c.instance());
  for (int solve = 0; solve < 2; ++solve) {
    SCOPED_TRACE("solve " + std::to_string(solve));
    const bool one_core = std::thread::hardware_concurrency() == 1;
    Watch watch;
    watch.stop_at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(c.stop_after_seconds));
    watch.give_up_at = watch.stop_at + std::chrono::seconds(30);
    watch.wanted_threads = before + c.least_threads_while_solving - (c.one_less_on_one_core && one_core);
    ipamir_set_terminate(solver, &watch, stop_when_due);
    const int code = ipamir_solve(solver);
    EXPECT_TRUE(code == 0 || code == 10) << code;
    const int calls = watch.calls;
    EXPECT_EQ(settled_thread_count(before), before);
    EXPECT_FALSE(watch.called_elsewhere);
    EXPECT_GE(watch.most_threads, watch.wanted_threads);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(watch.calls, calls) << "called after the solve returned";
  }
  ipamir_release(solver);
  EXPECT_EQ(settled_thread_count(before), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreadsOfASolve,
    ::testing::Values(
        // The search itself, and the linear search beside core-guided search.
        ThreadCase{"pigeonhole_default", pigeons, nullptr, 0.1, 2, true},
        ThreadCase{"pigeonhole_one_thread", pigeons, "1", 0.1, 1},
        // Branch and bound's workers, and the local search beside it (after half a second).
        ThreadCase{"branch_and_bound_two_threads", min_weight_3sat, "2", 0.8, 5},
        ThreadCase{"branch_and_bound_one_thread", min_weight_3sat, "1", 0.8, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Several solvers at once, each stopped after a tenth of a second and released: nothing of them runs on.
TEST(ThreadsOfASolve, ReleasedSolversLeaveNothingRunning) {
  const std::size_t before = test_support::thread_count_before_threads();
  std::vector<void*> solvers;
  for (int i = 0; i < 4; ++i) {
    solvers.push_back(ipamir_init());
    load(solvers.back(), pigeons());
    Watch watch;
    watch.stop_at = Clock::now() + std::chrono::milliseconds(100);
    ipamir_set_terminate(solvers.back(), &watch, stop_when_due);
    const int code = ipamir_solve(solvers.back());
    EXPECT_TRUE(code == 0 || code == 10) << code;
  }
  for (void* solver : solvers) ipamir_release(solver);
  EXPECT_EQ(settled_thread_count(before), before);
}

// A callback that throws (C++ behind the C interface) stops the search, which is joined before the solve
// reports the stop.
TEST(ThreadsOfASolve, ACallbackThatThrowsStopsAndJoinsTheSearch) {
  const std::size_t before = test_support::thread_count_before_threads();
  molvane::library::IncrementalSolver solver;
  const maxsat::Instance instance = pigeons();
  int next_var = instance.num_vars;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    for (int lit : instance.clause(i)) solver.add_hard(lit);
    if (!instance.is_hard(i)) {
      solver.add_hard(++next_var);
      solver.add_soft_literal(next_var, 1);
    }
    solver.add_hard(0);
  }
  int calls = 0;
  solver.set_terminate([&] {
    if (++calls == 10) throw std::runtime_error("the application's own failure");
    return false;
  });
  const molvane::library::SolveCode code = solver.solve();
  EXPECT_TRUE(code == molvane::library::SolveCode::interrupted_without_model ||
              code == molvane::library::SolveCode::interrupted_with_model);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(settled_thread_count(before), before);
}

// A thousand solves, a hard clause and a soft literal added before each, half of them watched by a
// callback (the search then runs on a thread of its own): the resident memory after the last is within a
// generous bound of what it was after the first hundred, where a solve that left a helper or its SAT
// solver behind would add megabytes each time.
TEST(MemoryOfSolves, FlatOverAThousandSolvesOfAGrowingFormula) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine (LeakSanitizer checks the frees)";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow memory grows with the addresses touched, not with what is held";
#endif
  constexpr int kWindow = 30;  // each clause over the newest variable and others among the latest
  constexpr std::size_t kAllowedGrowth = 32u << 20;
  std::mt19937_64 random(7);
  void* solver = ipamir_init();
  Watch never;
  never.stop_at = Clock::time_point::max();
  std::size_t after_warm_up = 0;
  for (int solve = 1; solve <= 1000; ++solve) {
    const int newest = solve + 2;
    for (int k = 0; k < 3; ++k) {
      const int var = k == 0 ? newest : std::max(1, newest - 1 - static_cast<int>(random() % kWindow));
      ipamir_add_hard(solver, random() % 2 ? var : -var);
    }
    ipamir_add_hard(solver, 0);
    ipamir_add_soft_lit(solver, random() % 2 ? newest : -newest, 1 + random() % 9);
    ipamir_set_terminate(solver, solve % 2 ? &never : nullptr, solve % 2 ? stop_when_due : nullptr);
    const int code = ipamir_solve(solver);
    ASSERT_TRUE(code == 30 || code == 20) << "solve " << solve << ": " << code;
    if (solve == 100) after_warm_up = test_support::resident_bytes();
  }
  const std::size_t at_end = test_support::resident_bytes();
  ipamir_release(solver);
  ASSERT_GT(after_warm_up, 0u);
  EXPECT_LT(at_end, after_warm_up + kAllowedGrowth)
      << "resident after 100 solves " << after_warm_up << ", after 1000 " << at_end;
}

}  // namespace
