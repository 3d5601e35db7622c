// Branch and bound with a local search beside it: the search takes up the models published beside it
// (only those the incumbent keeps), the helper publishes models of the hard clauses and stops when told,
// the helper is parked with its engine between turns, and the whole engine takes up what is published
// beside it. Each waits for events, not for time.
#include "exact_solver/branch_and_bound/bnb_local_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exact_solver/branch_and_bound/bnb_parallel.h"
#include "exact_solver/branch_and_bound/bnb_search.h"
#include "exact_solver/shared_state/model_exchange.h"
#include "exact_solver/shared_state/turn_gate.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane::bnb {
namespace {

using namespace std::chrono_literals;

const test_support::RandomInstanceShape kShape{
    .max_vars = 12, .weighted = true, .huge_weights = false, .with_hard = true};

// Waits until something was published; fails the test after a minute (a helper that never publishes).
bool wait_for_publication(const ModelExchange& exchange) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (exchange.version() == 0) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The last number after `key ` in `text`, or nothing.
std::optional<long> counter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::stol(text.substr(at + key.size() + 1));
}

TEST(SearchOutsideModels, TakesUpOnlyWhatTheIncumbentKeeps) {
  enum class Published { optimum, worse_than_incumbent, violating_hard };
  struct Case {
    const char* name;
    Published published;
    unsigned workers;  // 1: Search::run; more: cubes, each with an incumbent of its own
  };
  const Case cases[] = {
      {"optimum, one worker", Published::optimum, 1},
      {"optimum, cubes", Published::optimum, 3},
      {"worse model", Published::worse_than_incumbent, 1},
      {"worse model, cubes", Published::worse_than_incumbent, 2},
      {"hard clause violated", Published::violating_hard, 1},
  };
  const std::atomic<bool> never_stop{false};
  for (const Case& c : cases) {
    for (int seed = 0; seed < 20; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      const maxsat::Instance instance = test_support::random_instance(9100 + seed, kShape);
      const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
      if (!best) continue;
      Incumbent incumbent(instance);
      ModelExchange exchange;
      if (c.published == Published::optimum) exchange.publish(best->model);
      const std::optional<maxsat::Assignment> worse = test_support::worse_model(instance, best->optimum);
      if (c.published == Published::worse_than_incumbent) {
        if (!worse) continue;
        incumbent.offer(best->model);
        exchange.publish(*worse);
      }
      if (c.published == Published::violating_hard) {
        const std::optional<maxsat::Assignment> invalid = test_support::invalid_model(instance);
        if (!invalid) continue;
        exchange.publish(*invalid);
      }
      SearchContext context(instance, incumbent, never_stop);
      EngineResult result = EngineResult::gave_up;
      std::uint64_t taken_by_search = 0;
      if (c.workers == 1) {
        Search search(context, {}, &exchange);
        result = search.run();
        taken_by_search = search.statistics().outside_models_taken_up;
      } else {
        result = search_cubes(context, make_cubes(instance, 3), c.workers, {}, &exchange);
        taken_by_search = exchange.taken_up();
      }
      ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
      EXPECT_TRUE(test_support::check_model(instance, incumbent.model()).cost == best->optimum);
      const std::uint64_t expected = c.published == Published::optimum ? 1 : 0;
      EXPECT_EQ(taken_by_search, expected);
      EXPECT_EQ(exchange.taken_up(), expected);
    }
  }
}

TEST(LocalSearchHelper, PublishesModelsOfTheHardClauses) {
  for (int seed = 0; seed < 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const maxsat::Instance instance = test_support::random_instance(9300 + seed, kShape);
    if (!test_support::brute_force(instance)) continue;
    ModelExchange exchange;
    LocalSearchHelper helper(instance, 0, exchange, {.delay = 0s});
    ASSERT_TRUE(wait_for_publication(exchange));
    helper.stop();
    EXPECT_TRUE(helper.started());
    maxsat::Assignment model;
    ASSERT_NE(exchange.take(model), 0u);
    EXPECT_TRUE(test_support::check_model(instance, model).hard_satisfied);
  }
}

TEST(LocalSearchHelper, StoppedDuringItsDelayNeverStarts) {
  const maxsat::Instance instance = test_support::random_instance(9400, kShape);
  ModelExchange exchange;
  LocalSearchHelper helper(instance, 0, exchange, {.delay = 24h});
  helper.stop();  // would wait out the delay if the stop did not wake the helper
  EXPECT_FALSE(helper.started());
  EXPECT_EQ(exchange.version(), 0u);
}

// Parked with its engine: while the turn gate is closed the helper makes no flip, and it goes on once the
// gate opens again.
TEST(LocalSearchHelper, MakesNoFlipWhileTheTurnIsAnotherEngines) {
  // x1 and -x1, both soft: every assignment costs 1, so the search never reaches its lower bound of 0.
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1}, 1);
  instance.add_clause(std::vector<int>{-1}, 1);
  const auto flips_pass = [](const LocalSearchHelper& helper, std::uint64_t beyond) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (helper.flips() <= beyond && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(1ms);
    return helper.flips() > beyond;
  };
  ModelExchange exchange;
  TurnGate gate;
  gate.open();
  LocalSearchHelper helper(instance, 0, exchange, {.delay = 0s, .flips_without_progress = UINT64_MAX}, &gate);
  ASSERT_TRUE(flips_pass(helper, 0));
  gate.close();  // returns once the helper is parked
  const std::uint64_t parked_at = helper.flips();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(helper.flips(), parked_at);
  gate.open();
  EXPECT_TRUE(flips_pass(helper, parked_at));
  helper.stop();
}

// From no incumbent, a model published beside branch and bound is a better one: the engine must take it up
// and count it, with one worker and with cubes.
TEST(BranchAndBoundBesideLocalSearch, TakesUpPublishedModelsAndCountsThem) {
  const std::atomic<bool> never_stop{false};
  for (const unsigned threads : {1u, 2u}) {
    for (int seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", seed " + std::to_string(seed));
      const maxsat::Instance instance = test_support::random_instance(9500 + seed, kShape);
      const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
      if (!best) continue;
      Incumbent incumbent(instance);
      SearchContext context(instance, incumbent, never_stop);
      context.options.threads = threads;
      ModelExchange exchange;
      exchange.publish(best->model);
      const EngineResult result = solve_beside_local_search(context, exchange, {.delay = 0s});
      ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
      EXPECT_TRUE(test_support::check_model(instance, incumbent.model()).cost == best->optimum);
      EXPECT_GE(exchange.taken_up(), 1u);
      // The line is there once the helper started, which on these small instances it may not have.
      const std::optional<long> counted = counter(context.statistics, "local_search_improvements");
      if (counted) {
        EXPECT_EQ(*counted, static_cast<long>(exchange.taken_up())) << context.statistics;
      }
    }
  }
}

}  // namespace
}  // namespace molvane::bnb
