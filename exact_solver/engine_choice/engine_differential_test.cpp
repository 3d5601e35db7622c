// Every engine against a brute-force optimum on random small instances, each solved with no head start and
// with a first incumbent that is optimal, worse, or not a model at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "exact_solver/clique/clique_shape.h"
#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/engine_choice/engine_turns.h"
#include "exact_solver/mip/zero_one_program.h"
#include "exact_solver/pre_search/settle_and_search.h"
#include "exact_solver/shared_state/engines.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

struct EngineCase {
  const char* name;
  EngineResult (*solve)(SearchContext&);
  // Engines made for one shape of instance are run only on that shape (null: on every instance).
  bool (*applies)(const maxsat::Instance&) = nullptr;
  // Run as the program runs it: the free bounds and models first (with the instance lent to the greedy
  // start), then the split into components, then the engine on what is left.
  bool settled_first = false;
};

bool independent_set_problem(const maxsat::Instance& instance) {
  return clique_shape_of(instance).has_value();
}

bool mip_can_prove(const maxsat::Instance& instance) {
  return mip::zero_one_program(instance).has_value() && test_support::brute_force(instance).has_value();
}

// Each engine on its own, and the automatic choice between them.
const EngineCase kEngines[] = {
    {"core_guided", solve_core_guided},
    // Core search and solution-improving search taking turns after every few conflicts.
    {"core_guided_taking_turns",
     [](SearchContext& context) {
       return solve_core_guided(context, CoreGuidedOptions{.first_conflict_budget = 1});
     }},
    // Only what some model falsified is assumed, whatever the number of objective literals.
    {"core_guided_focused",
     [](SearchContext& context) {
       return solve_core_guided(context, CoreGuidedOptions{.min_literals_to_focus = 1});
     }},
    {"core_guided_unminimized",
     [](SearchContext& context) {
       return solve_core_guided(context, CoreGuidedOptions{.minimize_cores = false});
     }},
    // Symmetries broken before the first solve instead of after some work, with the turns after every
    // conflict: the lex-leader clauses join a search in every state.
    {"core_guided_symmetries_at_once",
     [](SearchContext& context) {
       return solve_core_guided(context,
                                CoreGuidedOptions{.first_conflict_budget = 1, .symmetry_after_work = 0});
     }},
    // A linear search on a thread of its own beside the cores (on unit-weight instances), whatever the
    // machine; turns after every conflict, so that its models and its refutation are taken up in every state.
    {"core_guided_linear_search_beside",
     [](SearchContext& context) {
       context.options.threads = 2;
       return solve_core_guided(context, CoreGuidedOptions{.first_conflict_budget = 1});
     }},
    {"branch_and_bound", solve_branch_and_bound},
    // Both engines taking turns of microseconds: each is stopped and taken up again many times, in
    // every state.
    {"turns_favouring_core_guided",
     [](SearchContext& context) {
       return solve_by_turns(context, TurnSchedule{.favour_parked = false,
                                                   .favoured_first = std::chrono::microseconds(20),
                                                   .other_first = std::chrono::microseconds(10)});
     }},
    {"turns_favouring_branch_and_bound",
     [](SearchContext& context) {
       return solve_by_turns(context, TurnSchedule{.favour_parked = true,
                                                   .favoured_first = std::chrono::microseconds(20),
                                                   .other_first = std::chrono::microseconds(10)});
     }},
    // Branch and cut alone where the 0-1 program is exact and the hard clauses have a model (it never
    // claims them unsatisfiable), and taking turns of microseconds with core-guided search: parked at
    // every simplex iteration and node, and stopped in every state.
    {"mip", solve_mip, mip_can_prove},
    {"turns_with_mip",
     [](SearchContext& context) {
       return solve_by_turns(context, TurnSchedule{.parked_engine = solve_mip,
                                                   .favour_parked = true,
                                                   .favoured_first = std::chrono::microseconds(20),
                                                   .other_first = std::chrono::microseconds(10)});
     }},
    {"enumeration", solve_by_enumeration},
    {"clique", solve_clique, independent_set_problem},
    {"auto", solve_with_best_engine},
    {"settled_first", solve_with_best_engine, nullptr, true},
};

maxsat::Instance random(std::uint64_t seed, bool weighted, bool with_hard, bool huge_weights = false) {
  return test_support::random_instance(seed, {.max_vars = huge_weights ? 10 : 14,
                                              .weighted = weighted,
                                              .huge_weights = huge_weights,
                                              .with_hard = with_hard});
}

// Soft clauses over hard clauses that have no model (every sign pattern of two variables): a search
// whose bounds do not see that the hard clauses are refuted can raise its lower bound forever.
maxsat::Instance with_refuted_hard_clauses(std::uint64_t seed) {
  maxsat::Instance instance = random(seed, true, false);
  for (int a : {1, -1})
    for (int b : {2, -2}) instance.add_clause(std::vector<int>{a, b}, maxsat::kHardWeight);
  return instance;
}

// A random instance over seven variables, a copy of it over seven more, and clauses joining each variable
// to its copy: swapping the copies maps the formula onto itself, as do the symmetries of the first.
maxsat::Instance two_copies(std::uint64_t seed) {
  const maxsat::Instance half =
      test_support::random_instance(seed, {.max_vars = 7, .weighted = seed % 2 == 0, .with_hard = true});
  const int k = half.num_vars;
  maxsat::Instance instance;
  for (int shift : {0, k}) {
    for (std::size_t i = 0; i < half.num_clauses(); ++i) {
      std::vector<int> lits;
      for (int lit : half.clause(i)) lits.push_back(lit > 0 ? lit + shift : lit - shift);
      instance.add_clause(lits, half.weights[i]);
    }
  }
  for (int var = 1; var <= k; ++var)
    instance.add_clause(std::vector<int>{var, var + k}, seed % 3 == 0 ? maxsat::kHardWeight : 2);
  return instance;
}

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
    {"independent set", [](std::uint64_t seed) { return test_support::random_independent_set(seed, 14); }},
    {"weighted independent set",
     [](std::uint64_t seed) { return test_support::random_weighted_independent_set(seed, 14); }},
    {"mirrored", [](std::uint64_t seed) { return test_support::random_mirrored(seed, 14); }},
    {"refuted hard clauses", with_refuted_hard_clauses},
    // Weights of a huge common part plus small residues (some clauses weighing a residue alone), which the
    // engines treat as the count of falsified clauses first; near 2^63 the sums pass 64 bits; where the
    // residues outweigh the common part, they must not.
    {"common weight part",
     [](std::uint64_t seed) {
       return test_support::random_common_part(
           seed, {.min_width = 1 + static_cast<int>(seed % 2), .light_every = seed % 3 == 0 ? 7 : 0});
     }},
    {"common weight part near 2^63",
     [](std::uint64_t seed) {
       return test_support::random_common_part(seed, {.base = maxsat::kMaxSoftWeight - 10'000});
     }},
    {"residues outweighing the common part",
     [](std::uint64_t seed) {
       return test_support::random_common_part(seed, {.base = 1'000, .spread = 200});
     }},
    {"two copies", two_copies},
};
constexpr int kSeedsPerFamily = 60;

// One instance with its brute-force optimum and the first incumbents to try: none, an optimal model, a
// worse model and an assignment violating a hard clause (where such exist).
struct DifferentialCase {
  std::string name;
  maxsat::Instance instance;
  std::optional<test_support::BruteForce> best;
  std::vector<std::optional<maxsat::Assignment>> hints;
};

// Built once for all engines: the brute force is the slow part.
const std::vector<DifferentialCase>& differential_cases() {
  static const std::vector<DifferentialCase> cases = [] {
    std::vector<DifferentialCase> built;
    for (const InstanceFamily& family : kFamilies) {
      for (int seed = 0; seed < kSeedsPerFamily; ++seed) {
        DifferentialCase c;
        c.name = std::string(family.name) + ", seed " + std::to_string(seed);
        c.instance = family.generate(seed);
        c.best = test_support::brute_force(c.instance);
        c.hints.push_back(std::nullopt);
        if (c.best) {
          c.hints.push_back(c.best->model);
          c.hints.push_back(test_support::worse_model(c.instance, c.best->optimum));
          c.hints.push_back(test_support::invalid_model(c.instance));
        }
        built.push_back(std::move(c));
      }
    }
    return built;
  }();
  return cases;
}

class EngineDifferentialTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineDifferentialTest, FindsTheBruteForceOptimum) {
  const std::atomic<bool> never_stop{false};
  int solved = 0;
  for (const DifferentialCase& c : differential_cases()) {
    if (GetParam().applies && !GetParam().applies(c.instance)) continue;
    ++solved;
    for (std::size_t hint = 0; hint < c.hints.size(); ++hint) {
      SCOPED_TRACE(c.name + ", hint " + std::to_string(hint));
      maxsat::Instance instance = c.instance;  // a copy the settled_first case lends
      Incumbent incumbent(instance);
      if (c.hints[hint]) incumbent.offer(*c.hints[hint]);
      SearchContext context(instance, incumbent, never_stop);
      const EngineResult result = GetParam().settled_first
                                      ? settle_and_search(context, &instance, GetParam().solve)
                                      : GetParam().solve(context);
      EXPECT_TRUE(context.bounds.lower() <= c.instance.total_soft_weight());
      if (!c.best) {
        EXPECT_EQ(result, EngineResult::hard_unsatisfiable);
        EXPECT_FALSE(incumbent.has_model());
        continue;
      }
      ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
      ASSERT_TRUE(incumbent.has_model());
      const test_support::Check check = test_support::check_model(c.instance, incumbent.model());
      EXPECT_TRUE(check.hard_satisfied);
      EXPECT_TRUE(check.cost == c.best->optimum)
          << maxsat::to_decimal(check.cost) << " instead of " << maxsat::to_decimal(c.best->optimum);
      EXPECT_TRUE(context.bounds.lower() == c.best->optimum);
    }
  }
  // An engine for one shape must still meet it: the independent-set families have it throughout.
  EXPECT_GE(solved, 2 * kSeedsPerFamily);
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineDifferentialTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molvane
