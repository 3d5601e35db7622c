// Every engine against a brute-force optimum on random small instances, each solved with no head start and
// with a first incumbent that is optimal, worse, or not a model at all.
#include <gtest/gtest.h>

#include <atomic>

#include "core_guided_search.h"
#include "engines.h"
#include "test_support.h"

namespace molvane {
namespace {

struct EngineCase {
  const char* name;
  EngineResult (*solve)(SearchContext&);
};

// Each engine on its own, and the automatic choice between them.
const EngineCase kEngines[] = {
    {"core_guided", solve_core_guided},
    // Core search and solution-improving search taking turns after every few conflicts.
    {"core_guided_taking_turns",
     [](SearchContext& context) {
       return solve_core_guided(context, CoreGuidedOptions{.first_conflict_budget = 1});
     }},
    {"branch_and_bound", solve_branch_and_bound},
    {"auto", solve_with_best_engine},
};

const testing::RandomInstanceShape kShapes[] = {
    {.max_vars = 14, .weighted = false, .huge_weights = false, .with_hard = false},
    {.max_vars = 14, .weighted = true, .huge_weights = false, .with_hard = false},
    {.max_vars = 14, .weighted = false, .huge_weights = false, .with_hard = true},
    {.max_vars = 14, .weighted = true, .huge_weights = false, .with_hard = true},
    {.max_vars = 10, .weighted = true, .huge_weights = true, .with_hard = true},
};
constexpr int kSeedsPerShape = 60;

enum class Hint { none, optimal, worse, invalid };
constexpr Hint kHints[] = {Hint::none, Hint::optimal, Hint::worse, Hint::invalid};

std::optional<maxsat::Assignment> hint_model(Hint hint, const maxsat::Instance& instance,
                                             const testing::BruteForce& best) {
  switch (hint) {
    case Hint::none:
      return std::nullopt;
    case Hint::optimal:
      return best.model;
    case Hint::worse:
      return testing::worse_model(instance, best.optimum);
    case Hint::invalid:
      return testing::invalid_model(instance);
  }
  return std::nullopt;
}

class EngineDifferentialTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineDifferentialTest, FindsTheBruteForceOptimum) {
  const std::atomic<bool> never_stop{false};
  for (std::size_t shape = 0; shape < std::size(kShapes); ++shape) {
    for (int seed = 0; seed < kSeedsPerShape; ++seed) {
      const maxsat::Instance instance = testing::random_instance(1000 * shape + seed, kShapes[shape]);
      const std::optional<testing::BruteForce> best = testing::brute_force(instance);
      for (Hint hint : kHints) {
        SCOPED_TRACE("shape " + std::to_string(shape) + ", seed " + std::to_string(seed) + ", hint " +
                     std::to_string(static_cast<int>(hint)));
        Incumbent incumbent(instance);
        if (best)
          if (auto model = hint_model(hint, instance, *best)) incumbent.offer(*model);
        SearchContext context(instance, incumbent, never_stop);
        const EngineResult result = GetParam().solve(context);
        if (!best) {
          EXPECT_EQ(result, EngineResult::hard_unsatisfiable);
          EXPECT_FALSE(incumbent.has_model());
          continue;
        }
        ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
        ASSERT_TRUE(incumbent.has_model());
        const testing::Check check = testing::check_model(instance, incumbent.model());
        EXPECT_TRUE(check.hard_satisfied);
        EXPECT_TRUE(check.cost == best->optimum)
            << maxsat::to_decimal(check.cost) << " instead of " << maxsat::to_decimal(best->optimum);
        EXPECT_TRUE(context.lower_bound == best->optimum);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineDifferentialTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molvane
