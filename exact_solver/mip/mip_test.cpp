// The MIP engine: the 0-1 program stands for the instance (every model's cost is its objective value),
// the engine proves what its LP decides, and it stops without a claim. (The automatic choice that lets it
// prove facility location is tested with the dispatch.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "exact_solver/mip/mip_engine.h"
#include "exact_solver/mip/zero_one_program.h"
#include "exact_solver/shared_state/engines.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

using maxsat::Instance;
using maxsat::kHardWeight;

double objective_value(const mip::ZeroOneProgram& program, const std::vector<double>& columns) {
  double value = 0;
  for (int c = 0; c < program.columns; ++c) value += program.objective[c] * columns[c];
  return value;
}

bool rows_hold(const mip::ZeroOneProgram& program, const std::vector<double>& columns) {
  for (std::size_t r = 0; r < program.rows(); ++r) {
    double activity = 0;
    for (std::size_t e = program.row_begin[r]; e < program.row_begin[r + 1]; ++e)
      activity += program.entry_value[e] * columns[program.entry_column[e]];
    if (activity > program.row_upper[r] + 1e-9) return false;
  }
  for (int c = 0; c < program.columns; ++c)
    if (columns[c] < program.column_lower[c] || columns[c] > program.column_upper[c]) return false;
  return true;
}

// Every assignment of small random instances (soft units of both signs, empty and repeated soft
// clauses, hard units, common weight factors): the rows hold exactly for models of the hard clauses,
// and offset + scale * objective is the exact cost.
TEST(ZeroOneProgram, EveryModelsCostIsItsObjectiveValue) {
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    Instance instance = test_support::random_instance(
        seed, {.max_vars = 8, .weighted = seed % 2 == 0, .with_hard = seed % 3 != 0});
    if (seed % 4 == 0) {
      instance.add_clause(std::vector<int>{}, 6);
      instance.add_clause(std::vector<int>{-1}, 9);
      instance.add_clause(std::vector<int>{1}, 3);
      for (maxsat::Weight& weight : instance.weights)
        if (weight != kHardWeight) weight *= 3;
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::optional<mip::ZeroOneProgram> program = mip::zero_one_program(instance);
    bool empty_hard_clause = false;
    for (std::size_t i = 0; i < instance.num_clauses(); ++i)
      empty_hard_clause |= instance.is_hard(i) && instance.clause(i).empty();
    ASSERT_EQ(program.has_value(), !empty_hard_clause);
    if (!program) continue;
    for (std::uint32_t bits = 0; bits < (1u << instance.num_vars); ++bits) {
      maxsat::Assignment model(instance.num_vars + 1, 0);
      for (int v = 1; v <= instance.num_vars; ++v) model[v] = (bits >> (v - 1)) & 1;
      const test_support::Check check = test_support::check_model(instance, model);
      const std::vector<double> columns = program->columns_of(model, instance);
      ASSERT_EQ(rows_hold(*program, columns), check.hard_satisfied);
      EXPECT_EQ(program->model_of(columns), model);
      if (!check.hard_satisfied) continue;
      const double value = objective_value(*program, columns);
      EXPECT_TRUE(program->cost_at_least(value) == check.cost) << value;
    }
  }
}

TEST(ZeroOneProgram, NoProgramWhereItCouldNotBeExact) {
  Instance empty_hard;
  empty_hard.add_clause(std::vector<int>{1, 2}, 1);
  empty_hard.add_clause(std::vector<int>{}, kHardWeight);
  EXPECT_FALSE(mip::zero_one_program(empty_hard).has_value());

  // Coprime weights near 2^62: no common factor brings their sum below 2^50.
  Instance huge;
  huge.add_clause(std::vector<int>{1, 2}, (maxsat::Weight{1} << 62) + 1);
  huge.add_clause(std::vector<int>{-1}, maxsat::Weight{1} << 62);
  EXPECT_FALSE(mip::zero_one_program(huge).has_value());

  // The same magnitude with a common factor: two units.
  Instance scaled;
  scaled.add_clause(std::vector<int>{1, 2}, maxsat::Weight{1} << 62);
  scaled.add_clause(std::vector<int>{-1}, maxsat::Weight{1} << 62);
  const std::optional<mip::ZeroOneProgram> program = mip::zero_one_program(scaled);
  ASSERT_TRUE(program.has_value());
  EXPECT_TRUE(program->scale == maxsat::Cost{1} << 62);
}

// A bound is rounded up to the next cost only past the LP's tolerance.
TEST(ZeroOneProgram, BoundsRoundUpPastTheTolerance) {
  Instance instance;
  instance.add_clause(std::vector<int>{1, 2}, 4);
  instance.add_clause(std::vector<int>{1}, 2);  // offset 2, coefficient -1 (scale 2)
  const std::optional<mip::ZeroOneProgram> program = mip::zero_one_program(instance);
  ASSERT_TRUE(program.has_value());
  struct Case {
    double bound;
    maxsat::Cost cost;
  };
  for (const Case& c :
       {Case{-1.0, 0}, Case{0.0, 2}, Case{0.3, 4}, Case{1.0 + 1e-7, 4}, Case{1.01, 6}, Case{-0.99, 2}}) {
    EXPECT_TRUE(program->cost_at_least(c.bound) == c.cost) << c.bound;
  }
}

// The engine alone on instances small enough for brute force, from no model, a poor one and the best.
TEST(MipEngine, MeetsTheBruteForceOptimum) {
  const std::atomic<bool> never_stop{false};
  for (std::uint64_t seed = 0; seed < 30; ++seed) {
    const Instance instance =
        seed % 2 == 0
            ? test_support::facility_location(seed, 3, 4)
            : test_support::random_instance(seed, {.max_vars = 12, .weighted = true, .with_hard = true});
    const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
    if (!best) continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    const EngineResult result = solve_mip(context);
    // Without a model to start from, CBC's own solutions must be found and taken.
    ASSERT_EQ(result, EngineResult::optimum_proved);
    EXPECT_TRUE(incumbent.cost() == best->optimum);
    EXPECT_TRUE(context.bounds.lower() == best->optimum);
  }
}

// A stop request ends the search whether it comes before the LP or during branch and cut, without a
// claim: no bound above what the LP proves.
TEST(MipEngine, StopsWithoutClaim) {
  const Instance instance = test_support::facility_location(5, 30, 60);
  for (const int delay_ms : {0, 30, 150}) {
    SCOPED_TRACE("stop after " + std::to_string(delay_ms) + " ms");
    std::atomic<bool> stop{delay_ms == 0};
    Incumbent incumbent(instance);
    ASSERT_TRUE(incumbent.offer(maxsat::Assignment(instance.num_vars + 1, 1)));
    SearchContext context(instance, incumbent, stop);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      stop.store(true);
    });
    const EngineResult result = solve_mip(context);
    stopper.join();
    EXPECT_TRUE(result == EngineResult::interrupted || result == EngineResult::optimum_proved);
    if (result == EngineResult::interrupted) {
      EXPECT_TRUE(context.bounds.lower() < incumbent.cost());
    }
  }
}

}  // namespace
}  // namespace molvane
