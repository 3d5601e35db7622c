// What each technique of the core-guided search does, beyond the right answer (which the engine differential
// test checks): on families of small instances where it matters, each must act at least once, and the answers
// stay optimal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/shared_state/engines.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

// Soft units 1..n over hard clauses allowing at most one of them: the optimum is n - 1, found in many
// overlapping cores of the same weight.
maxsat::Instance clique(std::uint64_t seed) {
  maxsat::Instance instance;
  const int n = 3 + static_cast<int>(seed % 8);
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) instance.add_clause(std::vector<int>{-a, -b}, maxsat::kHardWeight);
  }
  for (int a = 1; a <= n; ++a) instance.add_clause(std::vector<int>{a}, 1);
  return instance;
}

// Random unweighted Max-3-SAT, six clauses per variable: cores of several clauses that are rarely minimal.
maxsat::Instance max_3_sat_over(std::uint64_t seed, int vars) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  for (int c = 0; c < 6 * vars; ++c) {
    std::vector<int> lits;
    for (int k = 0; k < 3; ++k) {
      const int var = 1 + static_cast<int>(random() % vars);
      lits.push_back(random() % 2 ? var : -var);
    }
    instance.add_clause(lits, 1);
  }
  return instance;
}

maxsat::Instance max_3_sat(std::uint64_t seed) {
  return max_3_sat_over(seed, 6 + static_cast<int>(seed % 4));
}

// Weighted vertices of a random graph, two of them at most when they are not adjacent (a weighted clique):
// groups of pairwise conflicting soft units everywhere.
maxsat::Instance weighted_clique(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  const int n = 6 + static_cast<int>(seed % 8);
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b)
      if (random() % 3 == 0) instance.add_clause(std::vector<int>{-a, -b}, maxsat::kHardWeight);
  }
  for (int a = 1; a <= n; ++a) instance.add_clause(std::vector<int>{a}, 1 + random() % 20);
  return instance;
}

maxsat::Instance weighted(std::uint64_t seed) {
  return test_support::random_instance(seed, {.max_vars = 14, .weighted = true});
}

maxsat::Instance independent_set(std::uint64_t seed) {
  return test_support::random_independent_set(seed, 14);
}

// One conflict among the heaviest soft units (x1 and not x1), then pairs of lighter soft clauses, two per
// weight so that each weight is a level of its own, all satisfiable together, and ten conflicts among the
// lightest: a model satisfies every level but the last, whose weight is too light to harden the others.
// The last level is exactly the weight the model falsifies: passed over too, the search would end on a
// model that costs more than its bound.
maxsat::Instance light_levels_satisfied_at_once(std::uint64_t seed) {
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1}, 1000);
  instance.add_clause(std::vector<int>{-1}, 1000);
  const int levels = 2 + static_cast<int>(seed % 4);
  int var = 2;
  for (int level = 0; level < levels; ++level, var += 2) {
    const auto weight = static_cast<maxsat::Weight>(1 + levels - level);
    instance.add_clause(std::vector<int>{var}, weight);
    instance.add_clause(std::vector<int>{-var, var + 1}, weight);
  }
  for (int conflict = 0; conflict < 10; ++conflict, ++var) {
    instance.add_clause(std::vector<int>{var}, 1);
    instance.add_clause(std::vector<int>{-var}, 1);
  }
  return instance;
}

// Pairs of conflicting soft units (z) and (not z) of one weight, variables 1..k, then soft units of a lighter
// weight that can all hold, the rest of the variables. Started from the model that violates only the last
// of these (all_true_but_last), every hardening happens exactly at the gap: while the lower bound is below
// the pairs' total the gap is at least a pair's weight, and once it is there, the gap is a multiple of the
// light weight (models violate light units only).
maxsat::Instance pairs_then_light_units(std::uint64_t seed) {
  maxsat::Instance instance;
  const int pairs = 1 + static_cast<int>(seed % 3);
  const auto heavy = static_cast<maxsat::Weight>(7 + seed % 5);
  const auto light = static_cast<maxsat::Weight>(1 + seed % 3);
  for (int z = 1; z <= pairs; ++z) {
    instance.add_clause(std::vector<int>{z}, heavy);
    instance.add_clause(std::vector<int>{-z}, heavy);
  }
  const int units = 2 + static_cast<int>(seed / 3 % 4);
  for (int x = pairs + 1; x <= pairs + units; ++x) instance.add_clause(std::vector<int>{x}, light);
  return instance;
}

maxsat::Assignment all_true_but_last(const maxsat::Instance& instance) {
  maxsat::Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 1);
  model.back() = 0;
  return model;
}

// A model of the hard clauses that is not optimal (an optimal one when every model is): the soft clauses it
// satisfies wait outside the SAT solver, and the search's models falsify many of them.
maxsat::Assignment some_worse_model(const maxsat::Instance& instance) {
  const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
  if (!best) return {};
  return test_support::worse_model(instance, best->optimum).value_or(best->model);
}

constexpr CoreGuidedOptions kDeferringAll{.defer_soft_clauses_from = 0, .least_deferred_batch = 1};

struct TechniqueCase {
  const char* technique;
  maxsat::Instance (*generate)(std::uint64_t seed);
  CoreGuidedOptions options;
  std::uint64_t CoreGuidedStatistics::*acted;  // the counter that shows it at work
  // The incumbent the search starts from (as the program's greedy start gives one); none when null.
  maxsat::Assignment (*start)(const maxsat::Instance&) = nullptr;
};

const TechniqueCase kTechniques[] = {
    {"minimisation", max_3_sat, {}, &CoreGuidedStatistics::minimized_literals},
    {"stratification", weighted, {}, &CoreGuidedStatistics::levels},
    {"hardening", weighted, {}, &CoreGuidedStatistics::hardened_literals},
    // A literal exactly as heavy as the gap can be false only in models no cheaper than the incumbent.
    {"hardening_at_the_gap",
     pairs_then_light_units,
     {},
     &CoreGuidedStatistics::hardened_literals,
     all_true_but_last},
    {"levels_passed_over", light_levels_satisfied_at_once, {}, &CoreGuidedStatistics::levels_passed},
    // Its pairwise conflicts would be paid for as at-most-one groups before any core.
    {"weight_aware_delaying",
     independent_set,
     {.at_most_ones = false},
     &CoreGuidedStatistics::cores_while_delayed},
    // Assuming only what some model falsified, down to the smallest levels: still the optimum.
    {"focus_unweighted", max_3_sat, {.min_literals_to_focus = 1}, &CoreGuidedStatistics::focused_solves},
    {"focus_weighted", weighted, {.min_literals_to_focus = 1}, &CoreGuidedStatistics::focused_solves},
    // Symmetry breaking would settle the clique before the first budget runs out.
    {"solution_improving_turns",
     clique,
     {.first_conflict_budget = 1, .at_most_ones = false, .break_symmetries = false},
     &CoreGuidedStatistics::improving_solves},
    {"intrinsic_at_most_ones", weighted_clique, {}, &CoreGuidedStatistics::at_most_ones},
    // Every vertex of the clique is interchangeable with every other.
    // Soft clauses the start model satisfies wait outside the solver, one brought in per model: the cores
    // over those loaded still reach the optimum, and no level ends on a model that falsifies one waiting.
    {"deferred_soft_clauses", max_3_sat, kDeferringAll, &CoreGuidedStatistics::deferred_loaded,
     some_worse_model},
    {"deferred_soft_clauses_weighted", weighted, kDeferringAll, &CoreGuidedStatistics::deferred_loaded,
     some_worse_model},
    // With the solver's first model, all that still wait go in behind one guard; the cores that need it
    // bring them in one by one.
    {"deferred_soft_clauses_guarded",
     weighted,
     {.defer_soft_clauses_from = 0, .least_deferred_batch = 1, .most_deferred_rounds = 1},
     &CoreGuidedStatistics::deferred_guarded,
     some_worse_model},
    {"deferred_soft_clauses_guarded_unweighted",
     max_3_sat,
     {.defer_soft_clauses_from = 0, .least_deferred_batch = 1, .most_deferred_rounds = 1},
     &CoreGuidedStatistics::deferred_guarded,
     some_worse_model},
    {"deferred_soft_clauses_focused",
     max_3_sat,
     {.min_literals_to_focus = 1, .defer_soft_clauses_from = 0, .least_deferred_batch = 1},
     &CoreGuidedStatistics::deferred_loaded,
     some_worse_model},
    {"symmetry_breaking",
     clique,
     {.at_most_ones = false, .symmetry_after_work = 0},
     &CoreGuidedStatistics::symmetry_clauses},
};

// The main search's own techniques, without a linear search beside that could settle the instance first.
CoreGuidedOptions alone(CoreGuidedOptions options) {
  options.linear_search_beside = false;
  return options;
}

// The search on the family's instance of this seed, from its start model if it has one: it must prove the
// brute-force optimum. Returns what its techniques did.
CoreGuidedStatistics solve_and_check(const TechniqueCase& c, std::uint64_t seed,
                                     const CoreGuidedOptions& options) {
  const std::atomic<bool> never_stop{false};
  const maxsat::Instance instance = c.generate(seed);
  const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
  Incumbent incumbent(instance);
  if (c.start) {
    EXPECT_TRUE(incumbent.offer(c.start(instance)));
  }
  SearchContext context(instance, incumbent, never_stop);
  CoreGuidedSearch search(context, options);
  EXPECT_EQ(search.run(), EngineResult::optimum_proved) << "seed " << seed << ": " << context.failure;
  EXPECT_TRUE(best && incumbent.has_model() && incumbent.cost() == best->optimum) << "seed " << seed;
  return search.statistics();
}

TEST(CoreGuidedTechniques, EachActsWhereItMatters) {
  for (const TechniqueCase& c : kTechniques) {
    SCOPED_TRACE(c.technique);
    std::uint64_t acted = 0;
    for (std::uint64_t seed = 0; seed < 30; ++seed)
      acted += solve_and_check(c, seed, alone(c.options)).*c.acted;
    EXPECT_GT(acted, 0u);
  }
}

// Symmetry breaking from the first solve on, whatever else is on: every family still gets its optimum.
TEST(CoreGuidedTechniques, SymmetryBreakingKeepsTheOptimum) {
  std::uint64_t clauses = 0;
  for (const TechniqueCase& c : kTechniques) {
    SCOPED_TRACE(c.technique);
    CoreGuidedOptions options = c.options;
    options.break_symmetries = true;
    options.symmetry_after_work = 0;
    for (std::uint64_t seed = 0; seed < 15; ++seed)
      clauses += solve_and_check(c, seed, options).symmetry_clauses;
  }
  EXPECT_GT(clauses, 0u);
}

// The boundary of hardening: p conflicting pairs (z) / (not z) and u soft units, all of weight w, from the
// model that pays for one unit and one clause of each pair. Once the p cores are in, the gap between that
// model's cost and the lower bound is w, and so is the heaviest objective literal: every unit must be
// hardened there, and the search needs no core among them.
TEST(CoreGuidedTechniques, HardensWhereTheHeaviestWeightEqualsTheGap) {
  const std::atomic<bool> never_stop{false};
  struct Case {
    int pairs, units;
    maxsat::Weight weight;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{1, 4, 7}, Case{3, 2, 5}, Case{2, 6, 1'000'000'000'000}}) {
    SCOPED_TRACE(testing::Message() << c.pairs << " pairs, " << c.units << " units, weight " << c.weight);
    maxsat::Instance instance;
    for (int z = 1; z <= c.pairs; ++z) {
      instance.add_clause(std::vector<int>{z}, c.weight);
      instance.add_clause(std::vector<int>{-z}, c.weight);
    }
    for (int x = c.pairs + 1; x <= c.pairs + c.units; ++x) instance.add_clause(std::vector<int>{x}, c.weight);
    Incumbent incumbent(instance);
    ASSERT_TRUE(incumbent.offer(all_true_but_last(instance)));
    SearchContext context(instance, incumbent, never_stop);
    CoreGuidedSearch search(
        context, {.at_most_ones = false, .break_symmetries = false, .linear_search_beside = false});
    ASSERT_EQ(search.run(), EngineResult::optimum_proved) << context.failure;
    EXPECT_TRUE(incumbent.cost() == static_cast<maxsat::Cost>(c.pairs) * c.weight);
    EXPECT_EQ(search.statistics().cores, static_cast<std::uint64_t>(c.pairs));
    EXPECT_GE(search.statistics().hardened_literals, static_cast<std::uint64_t>(c.units))
        << search.statistics().text();
  }
}

// Soft units that the hard clauses forbid pairwise: one group pays for all but one of them, and the search
// proves the optimum without a single core.
TEST(CoreGuidedTechniques, AtMostOneGroupNeedsNoCore) {
  const std::atomic<bool> never_stop{false};
  for (const bool at_most_ones : {true, false}) {
    SCOPED_TRACE(at_most_ones ? "groups" : "cores");
    const maxsat::Instance instance = clique(5);  // eight vertices
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    CoreGuidedSearch search(context, {.at_most_ones = at_most_ones, .linear_search_beside = false});
    ASSERT_EQ(search.run(), EngineResult::optimum_proved);
    EXPECT_TRUE(incumbent.cost() == 7);
    EXPECT_EQ(search.statistics().cores == 0, at_most_ones);
  }
}

// Weight levels: the first core is found among the heaviest soft clauses only, although the light ones come
// first.
TEST(CoreGuidedTechniques, FirstCoreIsAmongTheHeaviest) {
  const std::atomic<bool> never_stop{false};
  maxsat::Instance instance;
  for (const auto& [lit, weight] : {std::pair{1, 1}, {-1, 1}, {2, 100}, {-2, 100}}) {
    instance.add_clause(std::vector<int>{lit}, static_cast<maxsat::Weight>(weight));
  }
  Incumbent incumbent(instance);
  SearchContext context(instance, incumbent, never_stop);
  std::vector<maxsat::Cost> lower_bounds;
  context.bounds.on_raised = [&lower_bounds](maxsat::Cost lower, maxsat::Cost) {
    lower_bounds.push_back(lower);
  };
  ASSERT_EQ(solve_core_guided(context, {}), EngineResult::optimum_proved);
  ASSERT_FALSE(lower_bounds.empty());
  EXPECT_TRUE(lower_bounds.front() == 100);
  EXPECT_TRUE(lower_bounds.back() == 101);
}

// The checks of minimisation are paid in the SAT solver's work, not in seconds: the same instance gets the
// same cores, checks and models on every run, however busy the machine. Instances big enough for the budget
// to leave literals unchecked.
TEST(CoreGuidedTechniques, SameSearchOnEveryRun) {
  const std::atomic<bool> never_stop{false};
  for (std::uint64_t seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(seed);
    const maxsat::Instance instance = max_3_sat_over(seed, 40);
    std::vector<CoreGuidedStatistics> runs;
    for (int run = 0; run < 2; ++run) {
      Incumbent incumbent(instance);
      SearchContext context(instance, incumbent, never_stop);
      CoreGuidedSearch search(context, {.linear_search_beside = false});
      ASSERT_EQ(search.run(), EngineResult::optimum_proved);
      runs.push_back(search.statistics());
    }
    EXPECT_EQ(runs[0].cores, runs[1].cores);
    EXPECT_EQ(runs[0].minimized_literals, runs[1].minimized_literals);
    EXPECT_EQ(runs[0].hardened_literals, runs[1].hardened_literals);
    EXPECT_EQ(runs[0].improving_solves, runs[1].improving_solves);
    EXPECT_EQ(runs[0].core_search_work, runs[1].core_search_work);
    EXPECT_EQ(runs[0].improving_work, runs[1].improving_work);
  }
}

// One pigeon more than holes: the optimum 1 needs a refutation of the pigeonhole formula.
maxsat::Instance pigeonhole(int holes) { return test_support::pigeons_in_holes(holes + 1, holes); }

TEST(CoreGuidedTechniques, SymmetryBreakingShortensTheRefutation) {
  const std::atomic<bool> never_stop{false};
  const maxsat::Instance instance = pigeonhole(7);
  std::int64_t work[2] = {};
  for (const bool symmetries : {false, true}) {
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    CoreGuidedSearch search(
        context, {.break_symmetries = symmetries, .symmetry_after_work = 0, .linear_search_beside = false});
    ASSERT_EQ(search.run(), EngineResult::optimum_proved);
    EXPECT_TRUE(incumbent.cost() == 1);
    EXPECT_EQ(search.statistics().symmetry_clauses > 0, symmetries);
    work[symmetries] = search.statistics().core_search_work + search.statistics().improving_work;
  }
  std::printf("work without symmetry breaking %lld, with %lld\n", static_cast<long long>(work[0]),
              static_cast<long long>(work[1]));
  EXPECT_LT(4 * work[1], work[0]);
}

// A stop request may come at any moment, and the long passes over the objective literals then end half
// done: whatever they left, the search ends without a claim it cannot back (no "inconsistency", no bound
// above the optimum). Here the request comes with the k-th better model or the k-th raised lower bound,
// right before those passes.
TEST(CoreGuidedStop, AStopAfterAModelOrABoundEndsWithoutAFalseClaim) {
  enum class Trigger { model, bound };
  for (const TechniqueCase& c : kTechniques) {
    for (const Trigger trigger : {Trigger::model, Trigger::bound}) {
      for (int k = 1; k <= 3; ++k) {
        for (std::uint64_t seed = 0; seed < 10; ++seed) {
          SCOPED_TRACE(std::string(c.technique) + (trigger == Trigger::model ? ", model " : ", bound ") +
                       std::to_string(k) + ", seed " + std::to_string(seed));
          const maxsat::Instance instance = c.generate(seed);
          const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
          ASSERT_TRUE(best.has_value());
          std::atomic<bool> stop{false};
          int events = 0;
          const auto count = [&](Trigger seen) {
            if (seen == trigger && ++events == k) stop = true;
          };
          Incumbent incumbent(instance);
          incumbent.on_improvement = [&](maxsat::Cost) { count(Trigger::model); };
          SearchContext context(instance, incumbent, stop);
          context.bounds.on_raised = [&](maxsat::Cost, maxsat::Cost) { count(Trigger::bound); };
          CoreGuidedSearch search(context, c.options);
          const EngineResult result = search.run();
          ASSERT_TRUE(result == EngineResult::interrupted || result == EngineResult::optimum_proved)
              << context.failure;
          EXPECT_TRUE(context.bounds.lower() <= best->optimum);
          if (result == EngineResult::optimum_proved) {
            EXPECT_TRUE(incumbent.cost() == best->optimum);
          }
        }
      }
    }
  }
}

// Stops a search that has not ended within `seconds`: a test whose search would otherwise never end fails
// instead of hanging.
class Watchdog {
 public:
  Watchdog(std::atomic<bool>& stop, double seconds)
      : thread_([this, &stop, seconds] {
          std::unique_lock<std::mutex> guard(lock_);
          if (!done_cv_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return done_; }))
            stop = true;
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// The main search's own SAT solver gives up on every core solve (it holds the hard clauses and polls a flag
// that is always set, as a solver the hard-part check left would), and its own solution-improving turns
// (over all violations and near the incumbent) are off: only the linear search beside can prove the optimum,
// and the main loop must take up its models and its refutation. Without it the search would run until the
// watchdog stops it.
TEST(LinearSearchBeside, ItsRefutationClosesTheSearch) {
  const std::atomic<bool> gives_up{true};
  for (const int holes : {7, 8}) {
    const maxsat::Instance instance = pigeonhole(holes);
    SCOPED_TRACE(holes);
    auto hopeless = std::make_shared<SatOracle>(gives_up, instance.num_vars);
    for (std::size_t i = 0; i < instance.num_clauses(); ++i)
      if (instance.is_hard(i)) hopeless->add_clause(instance.clause(i));
    std::atomic<bool> stop{false};
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, stop);
    context.options.threads = 2;
    const Watchdog watchdog(stop, 60);
    CoreGuidedSearch search(context,
                            {.at_most_ones = false,
                             .break_symmetries = false,
                             .solution_improving_turns = false,
                             .neighbourhood_turns = false},
                            hopeless);
    ASSERT_EQ(search.run(), EngineResult::optimum_proved) << context.failure;
    EXPECT_TRUE(incumbent.cost() == 1);  // one pigeon left out
    EXPECT_TRUE(context.bounds.lower() == 1);
    EXPECT_EQ(search.statistics().beside_proofs_taken, 1u) << search.statistics().text();
    EXPECT_GT(search.statistics().beside_models_taken, 0u);
  }
}

// A stop request while the linear search beside is deep in a refutation (a pigeonhole formula of ten
// pigeons, which takes CDCL far longer than any test): run() ends both searches and returns with the helper
// joined, claiming nothing it cannot back. The first model can only come from the helper (the cores need
// the refutation too), and the request comes with it.
TEST(LinearSearchBeside, AStopEndsBothSearches) {
  const maxsat::Instance instance = pigeonhole(9);
  for (const std::int64_t budget : {std::int64_t{1}, std::int64_t{10000}}) {
    SCOPED_TRACE(budget);
    std::atomic<bool> stop{false};
    Incumbent incumbent(instance);
    incumbent.on_improvement = [&stop](maxsat::Cost) { stop = true; };
    SearchContext context(instance, incumbent, stop);
    context.options.threads = 2;
    CoreGuidedSearch search(context, {.first_conflict_budget = budget, .break_symmetries = false});
    const EngineResult result = search.run();
    ASSERT_TRUE(result == EngineResult::interrupted || result == EngineResult::optimum_proved)
        << context.failure;
    EXPECT_TRUE(context.bounds.lower() <= 1);
    if (result == EngineResult::optimum_proved) {
      EXPECT_TRUE(incumbent.cost() == 1);
    }
    EXPECT_EQ(search.statistics().beside_models_taken, 1u);
  }
}

// Weights of a huge common part plus residues: under the diversity rule the residues that cores leave come
// in one or a few levels, and each core then pays the difference of two residues. With halving levels this
// instance takes 10 cores (0.07 s); without, 423 (10 s).
TEST(CoreGuidedCommonWeightPart, HalvingLevelsPayTheHeavyResiduesFirst) {
  const std::atomic<bool> never_stop{false};
  const maxsat::Instance instance =
      test_support::random_common_part(1, {.vars = 50, .clauses = 500, .min_width = 2});
  Incumbent incumbent(instance);
  SearchContext context(instance, incumbent, never_stop);
  CoreGuidedSearch search(context, alone({}));
  ASSERT_EQ(search.run(), EngineResult::optimum_proved) << context.failure;
  EXPECT_LE(search.statistics().cores, 40u) << search.statistics().text();
  EXPECT_GT(search.statistics().levels, 1u);
  Incumbent other_incumbent(instance);
  SearchContext other(instance, other_incumbent, never_stop);
  ASSERT_EQ(solve_branch_and_bound(other), EngineResult::optimum_proved);
  EXPECT_TRUE(incumbent.cost() == other_incumbent.cost());
}

// The turns that improve the incumbent while the cores cannot: eleven pigeons in ten holes, the symmetries
// left unbroken, so that the cores' first solve, a refutation of the pigeonhole formula, runs out of every
// budget, and a start that leaves every pigeon out. Each kind of turn alone, its search stopped once it
// has placed ten pigeons, brings the incumbent to the optimum 1; with the turns off it stays at 11 until
// the watchdog stops it.
TEST(AnytimeTurns, EachAloneBringsTheIncumbentDownWhileTheCoresAreStuck) {
  struct Case {
    const char* name;
    CoreGuidedOptions options;
    std::uint64_t CoreGuidedStatistics::*acted;
  };
  const CoreGuidedOptions stuck{.first_conflict_budget = 100,
                                .at_most_ones = false,
                                .break_symmetries = false,
                                .solution_improving_turns = false};
  CoreGuidedOptions neighbourhood_alone = stuck, local_search_alone = stuck;
  neighbourhood_alone.local_search_turns = false;
  local_search_alone.neighbourhood_turns = false;
  const Case cases[] = {
      {"neighbourhood", neighbourhood_alone, &CoreGuidedStatistics::neighbourhood_models},
      {"local search", local_search_alone, &CoreGuidedStatistics::local_search_models},
  };
  const maxsat::Instance instance = pigeonhole(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};
    Incumbent incumbent(instance);
    ASSERT_TRUE(incumbent.offer(Assignment(instance.num_vars + 1, 0)));
    ASSERT_TRUE(incumbent.cost() == 11);
    incumbent.on_improvement = [&stop](maxsat::Cost cost) { stop = stop || cost == 1; };
    SearchContext context(instance, incumbent, stop);
    context.options.threads = 1;
    const Watchdog watchdog(stop, 60);
    CoreGuidedSearch search(context, c.options);
    const EngineResult result = search.run();
    EXPECT_EQ(result, EngineResult::interrupted) << context.failure;
    EXPECT_TRUE(incumbent.cost() == 1);
    EXPECT_TRUE(context.bounds.lower() <= 1);
    EXPECT_GT(search.statistics().*c.acted, 0u) << search.statistics().text();
  }
}

}  // namespace
}  // namespace molvane
