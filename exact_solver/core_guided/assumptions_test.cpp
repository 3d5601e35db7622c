// The assumptions object on its own: which literals each solve assumes as the levels go down, and how the
// focus and the held-back literals follow the models.
#include "exact_solver/core_guided/assumptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "exact_solver/shared_state/incumbent.h"

namespace molvane {
namespace {

struct Fixture {
  explicit Fixture(const std::vector<Cost>& weight_of_var, CoreGuidedOptions search_options = {})
      : options(search_options) {
    instance.num_vars = static_cast<int>(weight_of_var.size());
    for (int var = 1; var <= instance.num_vars; ++var) {
      objective.push_back(var);
      weights.set(var, weight_of_var[var - 1]);
    }
  }

  const std::atomic<bool> never_stop{false};
  Instance instance;
  Incumbent incumbent{instance};
  SearchContext context{instance, incumbent, never_stop};
  CoreGuidedOptions options;
  std::vector<int> objective;
  LiteralWeights weights;
  CoreGuidedStatistics statistics;
  SearchAssumptions assumptions{context, options, false, objective, weights, statistics};
};

// Weights 10 (four literals), 5 (two) and 1 (one): each weight is a level of its own. A model ends its
// level at the heaviest weight it falsifies, passing over the levels it satisfies.
TEST(SearchAssumptions, LevelsGoDownToTheHeaviestWeightAModelFalsifies) {
  const struct {
    std::uint64_t falsified;
    bool more_levels;
    std::vector<int> next;  // assumed after the model, when there are more levels
    std::uint64_t levels_passed;
  } cases[] = {
      {0, false, {}, 2},                    // the model satisfies every literal: nothing is left to solve
      {1, true, {1, 2, 3, 4, 5, 6, 7}, 1},  // the level of 5 is passed over
      {5, true, {1, 2, 3, 4, 5, 6}, 0},
      {10, true, {1, 2, 3, 4}, 0},  // it falsified the level itself: solved again
  };
  for (const auto& c : cases) {
    Fixture fixture({10, 10, 10, 10, 5, 5, 1});
    fixture.assumptions.start();
    EXPECT_EQ(fixture.assumptions.next(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(fixture.assumptions.after_model(Cost{c.falsified}), c.more_levels) << c.falsified;
    if (c.more_levels) {
      EXPECT_EQ(fixture.assumptions.next(), c.next) << c.falsified;
    }
    EXPECT_EQ(fixture.statistics.levels_passed, c.levels_passed) << c.falsified;
  }
}

// With the focus on, a model's falsified literals are assumed alone while they are fewer than half of the
// level; a core under the focus keeps the same assumptions but for what it took below the level; held-
// back literals join the focus when released.
TEST(SearchAssumptions, FocusFollowsTheModelsAndTheHeldBackLiterals) {
  Fixture fixture({1, 1, 1, 1, 1, 1}, {.min_literals_to_focus = 1});
  const std::atomic<bool> never_stop{false};
  SatOracle oracle(never_stop, 7);
  fixture.assumptions.start();
  EXPECT_TRUE(fixture.assumptions.next().empty());  // the focus is empty: a first model fills it
  ASSERT_EQ(oracle.solve(std::vector<int>{-1, -2, 3, 4, 5, 6}), SatResult::satisfiable);
  EXPECT_TRUE(fixture.assumptions.note_model(oracle) == Cost{1});
  EXPECT_EQ(fixture.assumptions.next(), (std::vector<int>{1, 2}));
  EXPECT_EQ(fixture.statistics.focused_solves, 2u);

  fixture.weights.set(1, 0);  // a core took literal 1's weight
  fixture.assumptions.core_found();
  EXPECT_EQ(fixture.assumptions.next(), (std::vector<int>{2}));

  fixture.assumptions.hold_back(7, 1);
  EXPECT_TRUE(fixture.assumptions.holding_back());
  const std::vector<std::pair<int, Cost>> released = fixture.assumptions.release_held_back();
  EXPECT_TRUE(released == (std::vector<std::pair<int, Cost>>{{7, 1}}));
  EXPECT_FALSE(fixture.assumptions.holding_back());
  fixture.objective.push_back(7);
  fixture.weights.set(7, 1);
  EXPECT_EQ(fixture.assumptions.next(), (std::vector<int>{2, 7}));
}

}  // namespace
}  // namespace molvane
