// The automatic engine choice on instances of the shapes it sends to an engine of their own: independent-set
// problems to the clique engine, facility location to the MIP engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exact_solver/shared_state/engines.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

// The automatic choice gives an independent-set problem too large to enumerate to the clique engine, taking
// turns with core-guided search (its statistics show it; core-guided search cannot settle this one in its
// first short turn), and any other instance to the engines it had before.
TEST(EngineDispatch, GivesTheCliqueEngineItsShapeOnly) {
  const std::atomic<bool> never_stop{false};
  const maxsat::Instance shaped = test_support::clique_problem(150, 50);
  // The same shape with one soft clause of three literals more.
  maxsat::Instance other = test_support::clique_problem(60, 50);
  other.add_clause(std::vector<int>{1, 2, 3}, 5);
  for (const maxsat::Instance* instance : {&shaped, static_cast<const maxsat::Instance*>(&other)}) {
    Incumbent incumbent(*instance);
    SearchContext context(*instance, incumbent, never_stop);
    context.options.threads = 1;
    EXPECT_EQ(solve_with_best_engine(context), EngineResult::optimum_proved) << context.failure;
    EXPECT_EQ(context.statistics.find("clique:") != std::string::npos, instance == &shaped)
        << context.statistics;
  }
}

// Solved by the automatic engine as the program does, from the kind of model the first stage hands over:
// the proof is the MIP engine's, after a bounded amount of search (fails with the MIP engine switched off or
// the engine is not chosen).
TEST(EngineDispatch, LetsTheMipEngineProveFacilityLocation) {
  const maxsat::Instance instance = test_support::facility_location(3, 12, 40);
  ASSERT_GT(instance.num_vars, 400);  // beyond branch and bound's share
  Incumbent incumbent(instance);
  ASSERT_TRUE(incumbent.offer(test_support::one_facility_for_all(instance, 12, 40)));
  // Without the MIP engine the search goes on for minutes: a guard ends it so that the test fails
  // rather than hangs (the MIP engine takes milliseconds).
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!finished.wait_for(hold, std::chrono::seconds(60), [&] { return done; })) stop.store(true);
  });
  SearchContext context(instance, incumbent, stop);
  context.options.threads = 1;
  const EngineResult result = solve_with_best_engine(context);
  {
    const std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  finished.notify_all();
  guard.join();
  ASSERT_EQ(result, EngineResult::optimum_proved);
  EXPECT_NE(context.statistics.find("mip:"), std::string::npos) << context.statistics;
  EXPECT_NE(context.statistics.find("proof 1"), std::string::npos) << context.statistics;
  // The MIP engine proved it before core-guided search found as many as a hundred cores.
  const std::size_t cores = context.statistics.find("cores ");
  if (cores != std::string::npos) {
    EXPECT_LT(std::stoi(context.statistics.substr(cores + 6)), 100);
  }
}

}  // namespace
}  // namespace molvane
