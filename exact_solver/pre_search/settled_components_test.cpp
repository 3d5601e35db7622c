// Splitting off the components a known model solves: which are settled, what the engine is left with, and
// that answers on instances of many components stay those of a brute force.
#include "exact_solver/pre_search/settled_components.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact_solver/pre_search/settle_and_search.h"
#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/reader.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

const std::function<bool()> kNeverStop = [] { return false; };

// Each row: an instance (2022 format) with a known model over its variables 1..n, and what the split
// leaves: nothing, or the clauses kept and what the settled components cost.
TEST(SettledComponents, KeepsExactlyTheComponentsTheModelDoesNotSolve) {
  struct Split {
    std::size_t components, settled, kept_clauses;
    Cost settled_cost;
    std::vector<int> rest_to_whole;
  };
  const struct {
    const char* what;
    const char* instance;
    maxsat::Assignment known;  // index 0 unused
    std::optional<Split> split;
  } cases[] = {
      // {1,2}: a conflict the model pays 1 for, free bound 0; {3,4}: satisfied throughout.
      {"a conflict beside a satisfied part",
       "1 1 0\n1 2 0\nh -1 -2 0\nh 3 4 0\n2 3 0\n4 4 0\nh -4 3 0\n",
       {0, 1, 0, 1, 1},
       Split{2, 1, 3, 0, {0, 1, 2}}},
      // The settled part pays the lighter of its complementary units: that is its free bound.
      {"complementary units paid on their lighter side",
       "1 1 0\n1 2 0\nh -1 -2 0\n3 3 0\n5 -3 0\nh 3 4 0\n",
       {0, 1, 0, 0, 1},
       Split{2, 1, 3, 3, {0, 1, 2}}},
      {"the heavier side chosen",
       "1 1 0\n1 2 0\nh -1 -2 0\n3 3 0\n5 -3 0\nh 3 4 0\n",
       {0, 1, 0, 1, 1},
       std::nullopt},
      // A hard unit clause forces the heavier side: that is the free bound then.
      {"a hard unit clause forcing the heavier side",
       "1 1 0\n1 2 0\nh -1 -2 0\nh 3 0\n5 -3 0\n1 3 0\n",
       {0, 1, 0, 1},
       Split{2, 1, 3, 5, {0, 1, 2}}},
      {"a false hard clause keeps its component",
       "1 1 0\n1 2 0\nh -1 -2 0\nh 3 4 0\n2 -3 0\n1 -4 0\n",
       {0, 1, 0, 0, 0},
       std::nullopt},
      {"a false soft clause of two literals keeps its component",
       "1 1 0\n1 2 0\nh -1 -2 0\n1 3 4 0\n1 -3 0\n",
       {0, 1, 0, 0, 0},
       std::nullopt},
      // Empty soft clauses belong to no component: every model pays them, and the rest keeps them.
      {"an empty soft clause stays with the rest",
       "1 1 0\n1 2 0\nh -1 -2 0\n7 0\nh 3 4 0\n1 3 0\n",
       {0, 1, 0, 1, 0},
       Split{2, 1, 4, 0, {0, 1, 2}}},
      {"an empty hard clause leaves no model",
       "1 1 0\n1 2 0\nh -1 -2 0\nh 0\nh 3 4 0\n1 3 0\n1 4 0\n",
       {0, 1, 0, 1, 1},
       std::nullopt},
      {"one component", "1 1 0\n1 2 0\nh -1 -2 0\nh 2 3 0\n1 3 0\n", {0, 1, 0, 1}, std::nullopt},
      // Settled: one clause; kept: three. Copying the three would save the SAT solver one.
      {"too little settled to copy the rest for",
       "1 1 0\n1 2 0\nh -1 -2 0\n1 3 0\n",
       {0, 1, 0, 1},
       std::nullopt},
      // Only the middle component is kept; its variables are renumbered in order.
      {"the rest renumbered in order",
       "h 1 2 0\n1 1 0\n1 3 0\n1 4 0\nh -3 -4 0\nh 5 6 0\n1 5 0\n1 -6 0\n",
       {0, 1, 1, 1, 0, 1, 0},
       Split{3, 2, 3, 0, {0, 3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const maxsat::Instance instance = maxsat::parse_instance(c.instance, "case");
    ASSERT_EQ(c.known.size(), static_cast<std::size_t>(instance.num_vars) + 1);
    const std::optional<SettledSplit> split = split_off_settled_components(instance, c.known, kNeverStop);
    ASSERT_EQ(split.has_value(), c.split.has_value());
    if (!split) continue;
    EXPECT_EQ(split->counts.components, c.split->components);
    EXPECT_EQ(split->counts.settled_components, c.split->settled);
    EXPECT_EQ(split->counts.kept_clauses, c.split->kept_clauses);
    EXPECT_EQ(split->rest.num_clauses(), c.split->kept_clauses);
    EXPECT_EQ(split->counts.all_clauses, instance.num_clauses());
    EXPECT_TRUE(split->settled_cost == c.split->settled_cost) << maxsat::to_decimal(split->settled_cost);
    EXPECT_EQ(split->rest_to_whole, c.split->rest_to_whole);
    // A model's cost on the whole is what it costs on the rest plus the settled components' cost.
    const maxsat::Assignment rest_model = split->rest_values();
    const test_support::Check on_rest = test_support::check_model(split->rest, rest_model);
    const test_support::Check on_whole = test_support::check_model(instance, split->whole_from(rest_model));
    EXPECT_TRUE(on_whole.cost == on_rest.cost + split->settled_cost);
  }
}

// The clauses of the rest in the whole instance's terms: the kept clauses themselves, in their order.
TEST(SettledComponents, RestClausesAreTheKeptOnesMapped) {
  const maxsat::Instance instance = maxsat::parse_instance(
      "h 1 2 0\n1 1 0\n3 -3 4 0\n1 3 0\n1 4 0\nh -3 -4 0\n2 0\nh 5 -6 0\n1 6 0\n", "case");
  const std::optional<SettledSplit> split =
      split_off_settled_components(instance, {0, 1, 0, 1, 0, 1, 1}, kNeverStop);
  ASSERT_TRUE(split);
  std::vector<std::vector<int>> mapped;
  for (std::size_t i = 0; i < split->rest.num_clauses(); ++i) {
    std::vector<int> clause;
    for (int lit : split->rest.clause(i))
      clause.push_back(lit > 0 ? split->rest_to_whole[lit] : -split->rest_to_whole[-lit]);
    mapped.push_back(clause);
  }
  EXPECT_EQ(mapped, (std::vector<std::vector<int>>{{-3, 4}, {3}, {4}, {-3, -4}, {}}));
  EXPECT_EQ(split->rest.num_vars, 2);
}

TEST(SettledComponents, StopRequestEndsThePass) {
  const maxsat::Instance instance = maxsat::parse_instance("1 1 0\n1 2 0\nh -1 -2 0\nh 3 4 0\n", "case");
  const std::function<bool()> stop_now = [] { return true; };
  EXPECT_FALSE(split_off_settled_components(instance, {0, 1, 0, 1, 1}, stop_now));
}

// The engine counts the clauses it was given: with the split, never those of the settled part.
TEST(SettleAndSearch, SettledClausesNeverReachTheEngine) {
  // 50 conflicts over their own pairs of variables, and a chain of 200 hard clauses over 100 variables
  // with soft units that the chain's model satisfies: no greedy start proves the optimum (50).
  std::string text;
  for (int k = 0; k < 50; ++k) {
    const std::string a = std::to_string(2 * k + 1), b = std::to_string(2 * k + 2);
    text += "1 " + a + " 0\n1 " + b + " 0\nh -" + a + " -" + b + " 0\n";
  }
  for (int v = 101; v < 200; ++v) {
    text += "h -" + std::to_string(v) + " " + std::to_string(v + 1) + " 0\n";
    text += "h " + std::to_string(v) + " " + std::to_string(v + 1) + " 0\n";
    text += "1 " + std::to_string(v + 1) + " 0\n";
  }
  maxsat::Instance instance = maxsat::parse_instance(text, "case");
  const std::atomic<bool> never_stop{false};
  Incumbent incumbent(instance);
  SearchContext context{instance, incumbent, never_stop};
  std::size_t clauses_seen = 0;
  // The instance lent, as the program does: the greedy pass's values settle the chain.
  const EngineResult result = settle_and_search(context, &instance, [&](SearchContext& engine_context) {
    clauses_seen = engine_context.instance.num_clauses();
    return solve_core_guided(engine_context);
  });
  EXPECT_EQ(result, EngineResult::optimum_proved);
  EXPECT_EQ(clauses_seen, 150u);
  ASSERT_TRUE(incumbent.has_model());
  EXPECT_EQ(incumbent.cost(), 50u);
  EXPECT_EQ(context.bounds.lower(), 50u);
  EXPECT_EQ(context.statistics.rfind("components: 51, settled 1 (cost 0), clauses kept 150 of 447\n", 0), 0u)
      << context.statistics;
}

// Random instances of a few independent parts (conflicts, parts that some assignment satisfies throughout,
// random parts) side by side over disjoint variables.
maxsat::Instance random_parts(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  const int parts = 2 + static_cast<int>(random() % 4);
  int offset = 0;
  const auto add = [&](std::vector<int> lits, maxsat::Weight weight) {
    for (int& lit : lits) lit += lit > 0 ? offset : -offset;
    instance.add_clause(lits, weight);
  };
  for (int p = 0; p < parts && offset < 11; ++p) {
    const int vars = 1 + static_cast<int>(random() % 3);
    switch (random() % 3) {
      case 0:  // a conflict: x1 and x2 both wanted, not both allowed
        add({1}, 1 + random() % 5);
        add({2}, 1 + random() % 5);
        add({-1, -2}, maxsat::kHardWeight);
        offset += 2;
        continue;
      case 1: {  // every clause holds under one hidden assignment, soft units included
        std::vector<bool> hidden(vars + 1);
        for (int v = 1; v <= vars; ++v) hidden[v] = random() % 2;
        for (int c = 0; c < 2 * vars; ++c) {
          std::vector<int> lits;
          const int length = 1 + static_cast<int>(random() % 3);
          for (int i = 0; i < length; ++i) {
            const int var = 1 + static_cast<int>(random() % vars);
            const bool positive = i == 0 ? hidden[var] : random() % 2;
            lits.push_back(positive ? var : -var);
          }
          add(lits, random() % 2 ? maxsat::kHardWeight : 1 + random() % 9);
        }
        break;
      }
      default: {
        const maxsat::Instance part = test_support::random_instance(
            random(), {.max_vars = vars, .weighted = true, .with_hard = random() % 2 == 0});
        for (std::size_t i = 0; i < part.num_clauses(); ++i) {
          const std::span<const int> clause = part.clause(i);
          add(std::vector<int>(clause.begin(), clause.end()), part.weights[i]);
        }
        break;
      }
    }
    offset += vars;
  }
  instance.num_vars = std::max(instance.num_vars, offset);
  return instance;
}

// Against a brute force, with no head start and with an optimal, a worse and an invalid first model.
TEST(SettleAndSearch, ManyComponentsAgainstBruteForce) {
  const std::atomic<bool> never_stop{false};
  int splits = 0;
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    maxsat::Instance instance = random_parts(seed);
    const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
    std::vector<std::optional<maxsat::Assignment>> hints{std::nullopt};
    if (best) {
      hints.push_back(best->model);
      hints.push_back(test_support::worse_model(instance, best->optimum));
      hints.push_back(test_support::invalid_model(instance));
    }
    for (std::size_t hint = 0; hint < hints.size(); ++hint) {
      for (const Engine& engine : std::vector<Engine>{solve_core_guided, solve_branch_and_bound}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", hint " + std::to_string(hint));
        Incumbent incumbent(instance);
        if (hints[hint]) incumbent.offer(*hints[hint]);
        SearchContext context{instance, incumbent, never_stop};
        const EngineResult result = settle_and_search(context, &instance, engine);
        splits += context.statistics.rfind("components: ", 0) == 0;
        if (!best) {
          EXPECT_EQ(result, EngineResult::hard_unsatisfiable);
          EXPECT_FALSE(incumbent.has_model());
          continue;
        }
        ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
        ASSERT_TRUE(incumbent.has_model());
        const test_support::Check check = test_support::check_model(instance, incumbent.model());
        EXPECT_TRUE(check.hard_satisfied);
        EXPECT_TRUE(check.cost == best->optimum && incumbent.cost() == best->optimum)
            << maxsat::to_decimal(check.cost) << " instead of " << maxsat::to_decimal(best->optimum);
        EXPECT_TRUE(context.bounds.lower() == best->optimum);
      }
    }
  }
  // The comparison means something only where the split was made.
  EXPECT_GT(splits, 200);
}

}  // namespace
}  // namespace molvane
