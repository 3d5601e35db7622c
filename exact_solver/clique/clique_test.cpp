// The clique engine: which instances it takes, its answers on graphs beyond brute force checked against a
// plain recursive search, and how it stops. (The automatic choice that hands it its shape is tested with
// the dispatch.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "exact_solver/clique/clique_engine.h"
#include "exact_solver/clique/clique_shape.h"
#include "exact_solver/shared_state/engines.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

using maxsat::kHardWeight;

maxsat::Instance instance_of(const std::vector<std::pair<std::vector<int>, maxsat::Weight>>& clauses) {
  maxsat::Instance instance;
  for (const auto& [lits, weight] : clauses) instance.add_clause(lits, weight);
  return instance;
}

TEST(CliqueShapeTest, TakesOnlyUnitsAndNotBothClauses) {
  const maxsat::Weight H = kHardWeight;
  struct Case {
    const char* name;
    maxsat::Instance instance;
    bool shaped;
  };
  const Case cases[] = {
      {"clique encoding", instance_of({{{1}, 3}, {{2}, 4}, {{3}, 5}, {{-1, -2}, H}}), true},
      {"vertex cover encoding", instance_of({{{-1}, 3}, {{-2}, 4}, {{1, 2}, H}}), true},
      {"both encodings mixed", instance_of({{{1}, 3}, {{-2}, 4}, {{-1, 2}, H}}), true},
      {"a vertex kept out", instance_of({{{1}, 3}, {{2}, 4}, {{-1}, H}}), true},
      {"a soft unit twice", instance_of({{{1}, 3}, {{1}, 4}, {{2}, 4}, {{-1, -2}, H}}), true},
      {"a vertex forced in", instance_of({{{1}, 3}, {{2}, 4}, {{1}, H}}), false},
      {"soft units of both signs", instance_of({{{1}, 3}, {{-1}, 4}}), false},
      {"a soft binary clause", instance_of({{{1}, 3}, {{2}, 4}, {{-1, -2}, 5}}), false},
      {"a hard clause of three", instance_of({{{1}, 1}, {{2}, 1}, {{3}, 1}, {{-1, -2, -3}, H}}), false},
      {"a hard clause implying", instance_of({{{1}, 3}, {{2}, 4}, {{-1, 2}, H}}), false},
      {"a hard clause on a free variable", instance_of({{{1}, 3}, {{-1, -2}, H}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clique_shape_of(c.instance).has_value(), c.shaped);
  }
  const std::optional<CliqueShape> twice = clique_shape_of(cases[4].instance);
  ASSERT_TRUE(twice);
  EXPECT_TRUE(twice->weight[1] == 7);
  const std::optional<CliqueShape> kept_out = clique_shape_of(cases[3].instance);
  ASSERT_TRUE(kept_out);
  EXPECT_TRUE(kept_out->fixed_out[1] && !kept_out->fixed_out[2]);
}

// The heaviest independent set by plain recursion (take the first open vertex or not), written apart from
// the engine: fast enough on dense conflict graphs of forty vertices.
maxsat::Cost heaviest_independent_set(const CliqueShape& shape) {
  const int n = shape.vertices;
  std::vector<std::vector<char>> conflict(n + 1u, std::vector<char>(n + 1u, 0));
  for (const auto& [a, b] : shape.conflicts) conflict[a][b] = conflict[b][a] = 1;
  std::vector<char> open(n + 1u, 1);
  for (int v = 1; v <= n; ++v) open[v] = !shape.fixed_out[v];
  const auto best = [&](const auto& self, int from) -> maxsat::Cost {
    while (from <= n && !open[from]) ++from;
    if (from > n) return 0;
    open[from] = 0;
    const maxsat::Cost without = self(self, from + 1);
    std::vector<int> closed;
    for (int u = from + 1; u <= n; ++u)
      if (open[u] && conflict[from][u]) open[u] = 0, closed.push_back(u);
    const maxsat::Cost with = shape.weight[from] + self(self, from + 1);
    for (int u : closed) open[u] = 1;
    open[from] = 1;
    return with > without ? with : without;
  };
  return best(best, 1);
}

// A bound that is slightly wrong cuts off the optimum on few graphs only: a thousand of them.
TEST(CliqueEngineTest, ProvesTheHeaviestSetOnGraphsBeyondEnumeration) {
  const std::atomic<bool> never_stop{false};
  for (std::uint64_t seed = 0; seed < 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const maxsat::Instance instance = test_support::random_weighted_independent_set(seed, 40);
    const std::optional<CliqueShape> shape = clique_shape_of(instance);
    ASSERT_TRUE(shape);
    const maxsat::Cost optimum = instance.total_soft_weight() - heaviest_independent_set(*shape);
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    ASSERT_EQ(solve_clique(context), EngineResult::optimum_proved) << context.failure;
    const test_support::Check check = test_support::check_model(instance, incumbent.model());
    EXPECT_TRUE(check.hard_satisfied);
    EXPECT_TRUE(check.cost == optimum);
    EXPECT_TRUE(context.bounds.lower() == optimum);
  }
}

TEST(CliqueEngineTest, StopsWithACheckedModelAndASoundBound) {
  // Few conflicts: large cliques and a search far longer than the test.
  const maxsat::Instance instance = test_support::clique_problem(300, 10);
  std::atomic<bool> stop{false};
  Incumbent incumbent(instance);
  int improvements = 0;
  // The third better model asks to stop: the search is then deep in its tree.
  incumbent.on_improvement = [&](maxsat::Cost) {
    if (++improvements == 3) stop = true;
  };
  SearchContext context(instance, incumbent, stop);
  EXPECT_EQ(solve_clique(context), EngineResult::interrupted);
  ASSERT_TRUE(incumbent.has_model());
  EXPECT_TRUE(test_support::check_model(instance, incumbent.model()).hard_satisfied);
  EXPECT_TRUE(context.bounds.lower() < incumbent.cost());
}

TEST(CliqueEngineTest, GivesUpOnOtherShapes) {
  const std::atomic<bool> never_stop{false};
  const maxsat::Instance instance = instance_of({{{1, 2}, 3}, {{-1}, 4}});
  Incumbent incumbent(instance);
  SearchContext context(instance, incumbent, never_stop);
  EXPECT_EQ(solve_clique(context), EngineResult::gave_up);
  EXPECT_NE(context.failure.find("independent-set"), std::string::npos);
}

}  // namespace
}  // namespace molvane
