// Every engine against a brute-force optimum on random small instances, each solved with no head start and
// with a first incumbent that is optimal, worse, or not a model at all.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "core_guided_search.h"
#include "engines.h"
#include "test_support.h"

namespace molvane {
namespace {

// One row per engine configuration; a plain function pointer is enough because the lambdas below
// capture nothing.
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
    {"core_guided_unminimized",
     [](SearchContext& context) {
       // Cores go in as found here, and the proved optimum must still be the same.
       return solve_core_guided(context, CoreGuidedOptions{.minimize_cores = false});
     }},
    {"branch_and_bound", solve_branch_and_bound},
    {"auto", solve_with_best_engine},
};

// Huge weights lower the variable limit from 14 to 10, so brute force faces at most 1024
// assignments instead of 16384.
maxsat::Instance random(std::uint64_t seed, bool weighted, bool with_hard, bool huge_weights = false) {
  return testing::random_instance(seed, {.max_vars = huge_weights ? 10 : 14,
                                         .weighted = weighted,
                                         .huge_weights = huge_weights,
                                         .with_hard = with_hard});
}

// The seed is the only input, so a failing instance can be rebuilt from the family name and seed
// in the trace.
struct InstanceFamily {
  const char* name;
  std::function<maxsat::Instance(std::uint64_t seed)> generate;
};

const InstanceFamily kFamilies[] = {
    {"unweighted", [](std::uint64_t seed) { return random(seed, false, false); }},
    {"weighted", [](std::uint64_t seed) { return random(seed, true, false); }},
    {"unweighted partial", [](std::uint64_t seed) { return random(seed, false, true); }},
    {"weighted partial", [](std::uint64_t seed) { return random(seed, true, true); }},
    {"huge weights", [](std::uint64_t seed) { return random(seed, true, true, true); }},
    {"independent set", [](std::uint64_t seed) { return testing::random_independent_set(seed, 14); }},
};
// Six families, 60 seeds and four hints make 1440 solves for each engine.
constexpr int kSeedsPerFamily = 60;

// Traces print the hint as its number, so the order matters when reading them: hint 2 is worse.
enum class Hint { none, optimal, worse, invalid };
constexpr Hint kHints[] = {Hint::none, Hint::optimal, Hint::worse, Hint::invalid};

// Needs a satisfiable instance, since it reads the brute-force result; an empty return means
// nothing is offered.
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

// Brute force runs once per instance and serves all four hints, while the incumbent and context
// are rebuilt for each so that no model or bound carries over.
TEST_P(EngineDifferentialTest, FindsTheBruteForceOptimum) {
  const std::atomic<bool> never_stop{false};
  for (const InstanceFamily& family : kFamilies) {
    for (int seed = 0; seed < kSeedsPerFamily; ++seed) {
      const maxsat::Instance instance = family.generate(seed);
      const std::optional<testing::BruteForce> best = testing::brute_force(instance);
      for (Hint hint : kHints) {
        SCOPED_TRACE(std::string(family.name) + ", seed " + std::to_string(seed) + ", hint " +
                     std::to_string(static_cast<int>(hint)));
        Incumbent incumbent(instance);
        // The result of offer is ignored on purpose: a hint that falsifies a hard clause is
        // rejected, and the engine then starts without a model.
        if (best)
          if (auto model = hint_model(hint, instance, *best)) incumbent.offer(*model);
        SearchContext context(instance, incumbent, never_stop);
        const EngineResult result = GetParam().solve(context);
        // No brute-force model means the hard clauses contradict each other; the continue keeps
        // the code below from dereferencing an empty best.
        if (!best) {
          EXPECT_EQ(result, EngineResult::hard_unsatisfiable);
          EXPECT_FALSE(incumbent.has_model());
          continue;
        }
        // A failed ASSERT ends the whole test for this engine, leaving later seeds and families
        // unrun; the next one guards model(), which requires a kept model.
        ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
        ASSERT_TRUE(incumbent.has_model());
        // The model is costed again here instead of relying on the incumbent's own figure.
        const testing::Check check = testing::check_model(instance, incumbent.model());
        EXPECT_TRUE(check.hard_satisfied);
        EXPECT_TRUE(check.cost == best->optimum)
            << maxsat::to_decimal(check.cost) << " instead of " << maxsat::to_decimal(best->optimum);
        // Finding the model is not enough: even when the hint was already optimal, the engine must
        // raise its lower bound to meet it.
        EXPECT_TRUE(context.lower_bound == best->optimum);
      }
    }
  }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores; family names appear only in traces and may contain spaces.
INSTANTIATE_TEST_SUITE_P(Engines, EngineDifferentialTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molvane
