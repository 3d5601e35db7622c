#include "local_search/search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "maxsat_core/unit_lower_bound.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace truvik {
namespace {

using Clock = std::chrono::steady_clock;

// With no per-clause share, the floor of the no-progress span does not grow with the instance.
// Tests that measure the span itself pass their own SearchParams.
SearchParams quick_params() {
  SearchParams params;
  params.stall_base_steps = 200'000;
  params.stall_steps_per_clause = 0;
  params.restart_steps = 50'000;
  return params;
}

// search() fills this by position, so the member order must match its return statement.
struct Outcome {
  StopReason reason;
  bool feasible;
  maxsat::Cost cost;
  std::vector<std::uint8_t> model;
  std::uint64_t steps;
  std::vector<maxsat::Cost> improvements;
  std::uint64_t last_improvement_step = 0;
};

Outcome search(const maxsat::Instance& instance, std::uint64_t seed, const Budget& budget,
               const SearchParams& params = quick_params()) {
  // As the program sets it up: the search stops at the unit-clause bound.
  Formula formula = greedy::build_formula(instance);
  formula.lower_bound = *maxsat::unit_clause_lower_bound(instance);
  LocalSearch ls(formula, params, seed);
  std::vector<maxsat::Cost> improvements;
  std::uint64_t last_step = 0;
  // Costs are kept in order of arrival, but only the latest step is kept; it stays 0 when no
  // improvement is reported.
  const StopReason reason = ls.run(budget, [&](const Improvement& i) {
    improvements.push_back(i.cost);
    last_step = i.step;
  });
  return Outcome{reason,     ls.found_feasible(), ls.best_cost(), ls.best_model(),
                 ls.steps(), improvements,        last_step};
}

// The deadline counts from the call, and five minutes is meant to outlast the search, so that the
// bound or stagnation ends it. The null pointer stands for no interrupt flag.
Budget generous_budget() { return Budget{Clock::now() + std::chrono::minutes(5), nullptr}; }

// Whatever the search claims must hold for the instance: hard clauses satisfied, cost as reported, each
// improvement strictly better than the one before.
void expect_consistent(const maxsat::Instance& instance, const Outcome& outcome) {
  if (!outcome.feasible) {
    EXPECT_TRUE(outcome.improvements.empty());
    return;
  }
  // The cost is recomputed from the model, so a slip in the search's own running totals shows up
  // here.
  const maxsat::Evaluation check = maxsat::evaluate(instance, outcome.model);
  EXPECT_TRUE(check.hard_satisfied);
  EXPECT_EQ(check.cost, outcome.cost);
  // Guards back() below. A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_FALSE(outcome.improvements.empty());
  EXPECT_EQ(outcome.improvements.back(), outcome.cost);
  for (std::size_t i = 1; i < outcome.improvements.size(); ++i) {
    EXPECT_LT(outcome.improvements[i], outcome.improvements[i - 1]);
  }
}

// The optimum is compared only when feasible is true, so the 0 in the infeasible rows has no
// effect.
struct KnownCase {
  const char* name;
  const char* text;
  bool feasible;
  maxsat::Cost optimum;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// KnownCase; failures then show the name instead of raw bytes.
void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class SearchKnownOptimum : public ::testing::TestWithParam<KnownCase> {};

TEST_P(SearchKnownOptimum, FindsIt) {
  const KnownCase& c = GetParam();
  const maxsat::Instance instance = maxsat::parse_instance(c.text, c.name);
  const Outcome outcome = search(instance, 1, generous_budget());
  expect_consistent(instance, outcome);
  ASSERT_EQ(outcome.feasible, c.feasible);
  if (c.feasible) {
    EXPECT_EQ(outcome.cost, c.optimum);
  }
}

// In "empty soft clauses count", the empty clause costs 3 under any assignment and the hard unit
// makes variable 1 true, which loses 4 more: 7 in all. In "weights near 2^63", the hard clause
// gives up the lighter of the first two units, INT64_MAX - 1, and the opposed units on variable 3
// lose INT64_MAX, a sum beyond signed 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchKnownOptimum,
    ::testing::Values(
        // Tasks 1-4, at most two of 1-3, 4 needs 1: leave task 2 undone.
        KnownCase{"tasks", "h -1 -2 -3 0\nh -4 1 0\n5 2 0\n7 3 0\n4 1 0\n6 4 0\n", true, 5},
        // Pigeonhole, 3 pigeons in 2 holes as soft "pigeon is placed" clauses: one stays out.
        KnownCase{"pigeons",
                  "h -1 -3 0\nh -1 -5 0\nh -3 -5 0\nh -2 -4 0\nh -2 -6 0\nh -4 -6 0\n"
                  "1 1 2 0\n1 3 4 0\n1 5 6 0\n",
                  true, 1},
        KnownCase{"empty soft clauses count", "3 0\nh 1 0\n4 -1 0\n2 1 2 0\n", true, 7},
        KnownCase{"weights near 2^63",
                  "h -1 -2 0\n9223372036854775807 1 0\n9223372036854775806 2 0\n9223372036854775807 3 0\n"
                  "9223372036854775807 -3 0\n",
                  true, maxsat::Cost{INT64_MAX} + INT64_MAX - 1},
        KnownCase{"no clauses", "", true, 0}, KnownCase{"empty hard clause", "h 0\n1 1 0\n", false, 0},
        KnownCase{"contradicting hard clauses", "h 1 2 0\nh -1 2 0\nh 1 -2 0\nh -1 -2 0\n1 1 0\n", false, 0}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "weights near 2^63" becomes
      // "weights_near_2_63".
      std::string name = info.param.name;
      for (char& ch : name) {
        // The cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Everything but the seed shapes the instance alone; the seed also drives the search. A hard_every
// of 0 means no hard clauses.
struct RandomCase {
  std::uint64_t seed;
  int vars;
  int clauses;
  int max_len;
  int hard_every;
  std::uint64_t max_weight;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << "seed " << c.seed; }

class SearchMatchesBruteForce : public ::testing::TestWithParam<RandomCase> {};

TEST_P(SearchMatchesBruteForce, OnSmallRandomInstances) {
  const RandomCase& c = GetParam();
  const maxsat::Instance instance = maxsat::parse_instance(
      test_support::random_clauses_text(c.seed, c.vars, c.clauses, c.max_len, c.hard_every, c.max_weight),
      "random");
  // An empty result means that no assignment satisfies the hard clauses, so a case may turn out
  // infeasible and still be a valid test.
  const std::optional<test_support::BruteForce> truth = test_support::brute_force(instance);
  const Outcome outcome = search(instance, c.seed, generous_budget());
  expect_consistent(instance, outcome);
  ASSERT_EQ(outcome.feasible, truth.has_value());
  if (truth) {
    EXPECT_EQ(outcome.cost, truth->optimum);
  }
}

// Keep vars small, since the number of assignments doubles with each one: 16 variables already
// give 65,536.
INSTANTIATE_TEST_SUITE_P(Cases, SearchMatchesBruteForce,
                         ::testing::Values(RandomCase{1, 12, 60, 3, 0, 1},          // unweighted, no hard
                                           RandomCase{2, 14, 70, 3, 3, 1},          // partial
                                           RandomCase{3, 14, 70, 3, 4, 20},         // weighted partial
                                           RandomCase{4, 12, 50, 4, 3, INT64_MAX},  // huge weights
                                           RandomCase{5, 10, 80, 2, 2, 9},  // hard-heavy, maybe infeasible
                                           RandomCase{6, 16, 90, 3, 5, 1000}));

// The scores, clause counts and falsified lists are kept up by every flip, weighting step, smoothing and
// restart: after each flip they must equal a recount, on instances that get stuck often (so that weights
// grow and are smoothed back) with and without hard clauses, small and huge weights.
TEST(Search, IncrementalStateMatchesARecountAfterEveryFlip) {
  struct Case {
    std::uint64_t seed;
    int vars, clauses, max_len, hard_every;
    std::uint64_t max_weight;
  };
  for (const Case& c : {Case{11, 20, 200, 3, 0, 1}, Case{12, 25, 180, 3, 3, 1}, Case{13, 25, 200, 4, 4, 50},
                        Case{14, 18, 150, 3, 2, INT64_MAX}}) {
    SCOPED_TRACE(c.seed);
    const maxsat::Instance instance = maxsat::parse_instance(
        test_support::random_clauses_text(c.seed, c.vars, c.clauses, c.max_len, c.hard_every, c.max_weight),
        "random");
    const Formula formula = greedy::build_formula(instance);
    SearchParams params;
    params.stall_base_steps = 3'000;
    params.stall_steps_per_clause = 0;
    params.restart_steps = 1'000;
    params.smooth_chance = 1 << 17;
    params.flips_between_state_checks = 1;
    LocalSearch ls(formula, params, c.seed);
    ls.run(generous_budget(), [](const Improvement&) {});
    EXPECT_GT(ls.steps(), 1'000u);
    EXPECT_EQ(ls.state_mismatches(), 0u);
  }
}

TEST(Search, SameSeedGivesTheSameRun) {
  const maxsat::Instance instance =
      maxsat::parse_instance(test_support::random_clauses_text(7, 40, 400, 3, 6, 50), "random");
  const Outcome first = search(instance, 42, generous_budget());
  const Outcome second = search(instance, 42, generous_budget());
  // Stagnation is counted in flips, so equal seeds must give equal step counts; a run cut off by
  // time could differ without any fault in the search.
  ASSERT_EQ(first.reason, StopReason::stagnation);
  EXPECT_EQ(second.reason, StopReason::stagnation);
  EXPECT_EQ(first.steps, second.steps);
  EXPECT_EQ(first.model, second.model);
  EXPECT_EQ(first.improvements, second.improvements);
}

// The no-progress span: a floor from the objective's size (capped), stretched by how long the last
// improvement took. Counted in flips, so the run's length is exact whatever the machine.
struct SpanCase {
  const char* name;
  std::uint64_t base;
  std::uint64_t per_soft;
  std::uint64_t max_floor;
  double factor;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class StagnationSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(StagnationSpan, EndsTheRunExactlyWhenSpent) {
  const SpanCase& c = GetParam();
  // Unweighted 3-SAT far above the threshold: the lower bound is out of reach, stagnation ends the run.
  const maxsat::Instance instance =
      maxsat::parse_instance(test_support::random_clauses_text(11, 30, 600, 3, 0, 1), "random");
  SearchParams params;
  params.stall_base_steps = c.base;
  params.stall_steps_per_clause = c.per_soft;
  params.stall_max_floor = c.max_floor;
  params.stall_factor = c.factor;
  // Taken from the built formula, not from the 600 clauses asked for, so the expected span follows
  // what the formula counts as soft.
  const std::uint64_t soft = greedy::build_formula(instance).num_soft;
  const Outcome outcome = search(instance, 3, generous_budget(), params);
  ASSERT_EQ(outcome.reason, StopReason::stagnation);
  // For "huge_per_soft_is_capped" the product wraps to 2^64 - soft, still far above the cap, so
  // the expected floor is 4,000.
  const std::uint64_t floor = std::min(c.max_floor, c.base + c.per_soft * soft);
  const auto stretched =
      static_cast<std::uint64_t>(c.factor * static_cast<double>(outcome.last_improvement_step));
  // Without this guard the stretched case could pass on its floor alone. With base 200 and factor
  // 50, the last improvement must come at step 5 or later, as 50 * 4 only equals the floor.
  if (c.factor > 0) {
    ASSERT_GT(stretched, floor) << "the case does not reach the stretched span";
  }
  // The longer of the two spans applies, and the run ends one step past it: "base_only" stops
  // 3,001 steps after its last improvement.
  EXPECT_EQ(outcome.steps - outcome.last_improvement_step, std::max(floor, stretched) + 1)
      << "last improvement at " << outcome.last_improvement_step;
}

INSTANTIATE_TEST_SUITE_P(Cases, StagnationSpan,
                         ::testing::Values(SpanCase{"base_only", 3'000, 0, 1'000'000, 0.0},
                                           SpanCase{"per_soft_clause", 1'000, 20, 1'000'000, 0.0},
                                           SpanCase{"capped", 1'000, 1'000, 5'000, 0.0},
                                           SpanCase{"stretched_by_late_progress", 200, 0, 1'000'000, 50.0},
                                           SpanCase{"huge_per_soft_is_capped", 0, UINT64_MAX, 4'000, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Search, WithoutAModelEveryClauseCountsInTheSpan) {
  // Every assignment falsifies exactly one of the four hard clauses: progress never comes after the start.
  const maxsat::Instance instance =
      maxsat::parse_instance("h 1 2 0\nh -1 2 0\nh 1 -2 0\nh -1 -2 0\n1 3 0\n", "no model");
  SearchParams params;
  params.stall_base_steps = 0;
  params.stall_steps_per_clause = 1'000;
  params.stall_factor = 0;
  const Outcome outcome = search(instance, 1, generous_budget(), params);
  ASSERT_EQ(outcome.reason, StopReason::stagnation);
  EXPECT_FALSE(outcome.feasible);
  // Four hard clauses and one soft at 1,000 steps each give 5,000, plus the step that exceeds the
  // span. Counting the soft clause alone would give 1,001.
  EXPECT_EQ(outcome.steps, 5'001u);
}

TEST(Search, StopsAtOnceWhenInterruptedOrOutOfTime) {
  const maxsat::Instance instance =
      maxsat::parse_instance(test_support::random_clauses_text(8, 200, 2000, 3, 0, 1), "random");
  // The flag is up before the run begins, so the zero step count below shows that it is polled
  // before the first flip.
  const std::atomic<bool> raised{true};
  const Outcome interrupted = search(instance, 1, Budget{Clock::now() + std::chrono::minutes(5), &raised});
  EXPECT_EQ(interrupted.reason, StopReason::interrupt);
  EXPECT_EQ(interrupted.steps, 0u);
  expect_consistent(instance, interrupted);  // the starting assignment is still reported

  // This deadline has passed by the time the search looks at the clock. With no hard clauses,
  // whatever assignment it starts from is already a model to report.
  const Outcome late = search(instance, 1, Budget{Clock::now(), nullptr});
  EXPECT_EQ(late.reason, StopReason::time);
  expect_consistent(instance, late);
}

}  // namespace
}  // namespace truvik

namespace truvik {
namespace {

// Turns of a step limit each go on where the last one stopped, clause weights and all: they make the same
// flips, and find the same improvements at the same steps, as one run to the sum of the limits. A search
// that set itself up again, or reset its weights, at each call would part from the single run's path.
TEST(Search, TurnsOfAStepLimitGoOnAsOneRun) {
  const maxsat::Instance instance =
      maxsat::parse_instance(test_support::random_clauses_text(3, 300, 1300, 3, 0, 1), "over-constrained");
  const Formula formula = greedy::build_formula(instance);
  const std::vector<std::uint8_t> all_false(instance.num_vars + 1, 0);
  SearchParams params;
  params.stall_base_steps = params.stall_max_floor = UINT64_MAX;
  params.stall_steps_per_clause = 0;
  params.restart_steps = 3'000;  // a few restarts within the turns
  constexpr std::uint64_t kTurn = 100, kTurns = 100;
  using Path = std::vector<std::pair<maxsat::Cost, std::uint64_t>>;
  Path single, turns;
  LocalSearch once(formula, params, 7, all_false);
  const Budget whole{Clock::now() + std::chrono::minutes(5), nullptr, kTurn * kTurns};
  ASSERT_EQ(once.run(whole, [&](const Improvement& i) { single.emplace_back(i.cost, i.step); }),
            StopReason::step_limit);

  LocalSearch in_turns(formula, params, 7, all_false);
  for (std::uint64_t turn = 1; turn <= kTurns; ++turn) {
    const Budget budget{Clock::now() + std::chrono::minutes(5), nullptr, kTurn * turn};
    ASSERT_EQ(in_turns.run(budget, [&](const Improvement& i) { turns.emplace_back(i.cost, i.step); }),
              StopReason::step_limit);
    EXPECT_EQ(in_turns.steps(), kTurn * turn);
    EXPECT_EQ(maxsat::evaluate(instance, in_turns.best_model()).cost, in_turns.best_cost());
  }
  ASSERT_GT(single.size(), 2u);
  EXPECT_GT(single.back().second, kTurn);  // improvements in later turns too
  EXPECT_EQ(turns, single);
  EXPECT_EQ(in_turns.best_model(), once.best_model());
}

// A model found elsewhere is taken up between turns only when it satisfies the hard clauses and is cheaper
// than the search's best; the search then goes on from it.
TEST(Search, AdoptsOnlyACheaperModelOfTheHardClauses) {
  const maxsat::Instance instance = maxsat::parse_instance(
      "p wcnf 4 7 100\n100 1 2 0\n100 -1 -3 0\n1 -2 0\n2 -4 0\n3 3 0\n4 4 0\n5 -1 -4 0\n", "tiny");
  const Formula formula = greedy::build_formula(instance);
  // Every assignment of the four variables, by cost; the hard-violating ones apart.
  std::vector<std::pair<maxsat::Cost, std::vector<std::uint8_t>>> feasible;
  std::vector<std::uint8_t> violating;
  for (unsigned bits = 0; bits < 16; ++bits) {
    std::vector<std::uint8_t> value{0};
    for (int v = 0; v < 4; ++v) value.push_back((bits >> v) & 1);
    const maxsat::Evaluation check = maxsat::evaluate(instance, value);
    if (check.hard_satisfied)
      feasible.emplace_back(check.cost, value);
    else
      violating = value;
  }
  std::sort(feasible.begin(), feasible.end());
  ASSERT_GT(feasible.size(), 3u);
  ASSERT_LT(feasible.front().first, feasible[feasible.size() / 2].first);
  const auto& [middle_cost, middle] = feasible[feasible.size() / 2];
  SearchParams params;
  params.stall_base_steps = params.stall_max_floor = UINT64_MAX;
  params.stall_steps_per_clause = 0;
  LocalSearch search(formula, params, 1, middle);
  const Budget no_flips{Clock::now() + std::chrono::minutes(5), nullptr, 0};
  ASSERT_EQ(search.run(no_flips, [](const Improvement&) {}), StopReason::step_limit);
  ASSERT_EQ(search.best_cost(), middle_cost);

  search.adopt(violating);
  search.adopt(feasible.back().second);
  EXPECT_EQ(search.best_cost(), middle_cost);
  EXPECT_EQ(search.best_model(), middle);
  search.adopt(feasible.front().second);
  EXPECT_EQ(search.best_cost(), feasible.front().first);
  EXPECT_EQ(search.best_model(), feasible.front().second);
  const Budget a_few_flips{Clock::now() + std::chrono::minutes(5), nullptr, 100};
  search.run(a_few_flips, [](const Improvement&) {});
  EXPECT_EQ(search.best_cost(), feasible.front().first);
}

}  // namespace
}  // namespace truvik
