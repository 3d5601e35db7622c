// What is particular to the branch-and-bound engine: MaxSAT resolution keeps every assignment's cost, each
// bounding variant keeps the optimum, hand-made patterns the inference rules rewrite, weights whose sums
// pass 2^64, and the stop flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "exact_solver/branch_and_bound/bnb_parallel.h"
#include "exact_solver/branch_and_bound/bnb_resolution.h"
#include "exact_solver/branch_and_bound/bnb_search.h"
#include "exact_solver/branch_and_bound/bnb_subsets.h"
#include "exact_solver/branch_and_bound/bnb_symmetry.h"
#include "test_support/brute_force.h"
#include "test_support/random_instances.h"

namespace molvane::bnb {
namespace {

// Cost of the clauses (literal sets) under the assignment given by the bits of `bits` (bit v: var v).
int falsified(const std::vector<std::vector<Lit>>& clauses, unsigned bits) {
  int count = 0;
  for (const std::vector<Lit>& clause : clauses) {
    bool satisfied = false;
    for (const Lit lit : clause) satisfied |= (((bits >> var_of(lit)) & 1u) != 0) == ((lit & 1) == 0);
    count += satisfied ? 0 : 1;
  }
  return count;
}

Lit pos(int var) { return positive_lit(var); }
Lit neg(int var) { return negate(positive_lit(var)); }

TEST(MaxSatResolution, KeepsTheCostOfEveryAssignment) {
  struct Case {
    std::vector<Lit> left, right;  // left holds pos(0), right neg(0)
  };
  const Case cases[] = {
      {{pos(0)}, {neg(0)}},                                  // units
      {{pos(0)}, {neg(0), pos(1)}},                          // unit into binary
      {{pos(0), pos(1)}, {neg(0), pos(2), neg(3)}},          // disjoint sides
      {{pos(0), neg(1)}, {neg(0), neg(1), pos(2)}},          // shared literal merges
      {{pos(0), pos(1), pos(2)}, {neg(0), neg(1), pos(3)}},  // tautological resolvent
      {{pos(0), pos(1), neg(2)}, {neg(0), pos(2), neg(3), pos(1)}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Lit>> after;
    const std::optional<std::vector<Lit>> resolvent = maxsat_resolve(c.left, c.right, pos(0), after);
    if (resolvent) after.push_back(*resolvent);
    for (unsigned bits = 0; bits < 16; ++bits) {
      EXPECT_EQ(falsified({c.left, c.right}, bits), falsified(after, bits)) << "assignment " << bits;
    }
  }
}

// Refutations that use an implied literal more than once are resolved backwards; the subset must turn
// into the empty clause plus compensation clauses that give every assignment the same cost.
TEST(SubsetDerivation, ResolvesRefutationsThatAreNotTrees) {
  const std::vector<std::vector<int>> cases[] = {
      {{1}, {-1, 2}, {-1, 3}, {-2, -3}},                            // cycle: 1 used twice
      {{1}, {-1, 2}, {-2, 3}, {-2, 4}, {-3, -4}},                   // shared chain
      {{1}, {2}, {-1, -2, 3}, {-1, 4}, {-3, -4}},                   // through a ternary clause
      {{1}, {-1, 2}, {-1, 3}, {-2, -3, 4}, {-4, -1, 5}, {-5, -2}},  // long merges
  };
  for (const auto& clauses : cases) {
    maxsat::Instance instance;
    for (const std::vector<int>& lits : clauses) instance.add_clause(lits, 1);
    Formula formula(instance);
    SubsetFinder finder(formula);
    finder.start();
    InconsistentSubset subset;
    ASSERT_TRUE(finder.find(subset));
    const std::optional<Derivation> derivation = derive(formula, subset, -1, 8);
    ASSERT_TRUE(derivation.has_value());
    EXPECT_TRUE(derivation->result.empty());
    std::vector<std::vector<Lit>> before;
    for (const SubsetStep& step : subset.steps) {
      const std::span<const Lit> lits = formula.literals(step.clause);
      before.emplace_back(lits.begin(), lits.end());
    }
    for (unsigned bits = 0; bits < 32; ++bits) {
      EXPECT_EQ(falsified(before, bits), 1 + falsified(derivation->compensation, bits))
          << "assignment " << bits;
    }
    std::size_t longest = 0;
    for (const std::vector<Lit>& clause : derivation->compensation)
      longest = std::max(longest, clause.size());
    EXPECT_FALSE(derive(formula, subset, -1, static_cast<int>(longest) - 1).has_value()) << "size limit";
  }
}

TEST(MirrorSymmetry, FixesAVariableOnlyWhenEveryClauseHasItsMirror) {
  const auto fixable = [](const std::vector<std::pair<std::vector<int>, maxsat::Weight>>& clauses) {
    maxsat::Instance instance;
    for (const auto& [lits, weight] : clauses) instance.add_clause(lits, weight);
    return mirror_fixable_variable(Formula(instance));
  };
  // A triangle's max-cut: variable 2 (index 1) occurs most once the unit pair is added.
  EXPECT_EQ(fixable({{{1, 2}, 1}, {{-1, -2}, 1}, {{2, 3}, 1}, {{-2, -3}, 1}, {{2}, 4}, {{-2}, 4}}), 1);
  EXPECT_EQ(fixable({{{1, 2}, 1}, {{-1, -2}, 2}}), -1);                    // weights differ
  EXPECT_EQ(fixable({{{1, 2}, 1}, {{-1, -2}, 1}, {{1, -2}, 1}}), -1);      // one without mirror
  EXPECT_EQ(fixable({{{1, -2, 3}, 5}, {{-1, 2, -3}, 5}, {{-3}, 1}}), -1);  // unit without mirror
  EXPECT_EQ(fixable({}), -1);
}

// The unit clauses are found from a stack kept up to date by assigning, undoing, adding and removing
// clauses; a clause missing from it would weaken the bound, one left over would be read after removal.
TEST(FormulaUnitCandidates, HoldEveryUnitClauseThroughAssignAndUndo) {
  const test_support::RandomInstanceShape shape{
      .max_vars = 10, .weighted = false, .huge_weights = false, .with_hard = false};
  for (int seed = 0; seed < 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Formula formula(test_support::random_instance(9100 + seed, shape));
    const std::size_t initial = formula.unit_candidates().size();
    const auto check = [&formula] {
      for (int c = 0; c < formula.num_clauses(); ++c) {
        if (formula.free_count(c) != 1) continue;
        const std::vector<int>& units = formula.unit_candidates();
        EXPECT_NE(std::find(units.begin(), units.end(), c), units.end()) << "clause " << c;
      }
      for (const int c : formula.unit_candidates()) EXPECT_LT(c, formula.num_clauses());
    };
    std::vector<std::size_t> marks;
    for (int var = 0; var < formula.num_vars(); ++var) {
      marks.push_back(formula.trail_size());
      formula.assign((var + seed) % 3 == 0 ? neg(var) : pos(var), [](int) {});
      if (var + 1 < formula.num_vars()) formula.add_clause(std::vector<Lit>{pos(var + 1)}, 1);
      check();
    }
    while (!marks.empty()) {
      formula.undo_to(marks.back());
      marks.pop_back();
      check();
    }
    EXPECT_EQ(formula.unit_candidates().size(), initial);
  }
}

// Runs `solve` from scratch and checks its answer against the brute-force optimum.
void expect_brute_force_answer(const maxsat::Instance& instance,
                               const std::function<EngineResult(SearchContext&)>& solve) {
  const std::atomic<bool> never_stop{false};
  const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
  Incumbent incumbent(instance);
  SearchContext context(instance, incumbent, never_stop);
  const EngineResult result = solve(context);
  if (!best) {
    EXPECT_EQ(result, EngineResult::hard_unsatisfiable);
    return;
  }
  ASSERT_EQ(result, EngineResult::optimum_proved) << context.failure;
  EXPECT_TRUE(test_support::check_model(instance, incumbent.model()).cost == best->optimum);
  EXPECT_TRUE(context.bounds.lower() == best->optimum);
}

struct Variant {
  const char* name;
  SearchOptions options;
};

const Variant kVariants[] = {
    {"defaults", {}},
    {"no_resolution", {.resolve_subsets = false}},
    {"binary_compensation", {.max_resolved_clause = 2}},
    {"large_compensation", {.max_resolved_clause = 6, .resolve_failed_literals = true}},
    {"no_failed_literals", {.failed_literals = false}},
    {"probing_everywhere", {.failed_literal_gap = 0}},
    {"few_probes", {.failed_literal_gap = 0, .failed_literal_depth = 1, .probes_beyond_depth = 2}},
    {"kept_subsets", {.resolve_failed_literals = true, .keep_subsets = true}},
};

class SearchVariantTest : public ::testing::TestWithParam<Variant> {};

// The default variant also runs in the engine differential test; the others only here.
TEST_P(SearchVariantTest, FindsTheBruteForceOptimum) {
  const test_support::RandomInstanceShape shapes[] = {
      {.max_vars = 12, .weighted = false, .huge_weights = false, .with_hard = false},
      {.max_vars = 12, .weighted = true, .huge_weights = false, .with_hard = true},
      {.max_vars = 10, .weighted = true, .huge_weights = true, .with_hard = true},
  };
  for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
    for (int seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE("shape " + std::to_string(shape) + ", seed " + std::to_string(seed));
      const maxsat::Instance instance =
          test_support::random_instance(7000 + 100 * shape + seed, shapes[shape]);
      expect_brute_force_answer(
          instance, [](SearchContext& context) { return Search(context, GetParam().options).run(); });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bounding, SearchVariantTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// Cubes searched by several threads: every cube must be exhausted before an optimum is claimed, and models
// found in one cube reach the shared incumbent. More cube variables than some instances have, and more
// threads than cubes, on purpose.
TEST(SearchCubes, FindTheBruteForceOptimum) {
  const test_support::RandomInstanceShape shape{
      .max_vars = 12, .weighted = true, .huge_weights = false, .with_hard = true};
  for (int seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const maxsat::Instance instance = seed % 3 == 0 ? test_support::random_mirrored(8300 + seed, 12)
                                                    : test_support::random_instance(8300 + seed, shape);
    expect_brute_force_answer(instance, [&instance, seed](SearchContext& context) {
      return search_cubes(context, make_cubes(instance, seed % 5), 1 + static_cast<unsigned>(seed % 4));
    });
  }
}

TEST(SearchCubes, CoverEverySignCombinationOnce) {
  maxsat::Instance instance;
  for (int v = 1; v <= 6; ++v) instance.add_clause(std::vector<int>{v, v % 6 + 1}, 1);
  const std::vector<std::vector<Lit>> cubes = make_cubes(instance, 3);
  ASSERT_EQ(cubes.size(), 8u);
  std::vector<std::vector<Lit>> sorted = cubes;
  for (std::vector<Lit>& cube : sorted) std::sort(cube.begin(), cube.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const std::vector<Lit>& cube : cubes) {
    ASSERT_EQ(cube.size(), 3u);
    for (std::size_t i = 0; i < cube.size(); ++i) EXPECT_EQ(var_of(cube[i]), var_of(cubes[0][i]));
  }
}

constexpr maxsat::Weight kTop = maxsat::kMaxSoftWeight;

struct Pattern {
  const char* name;
  std::vector<std::pair<std::vector<int>, maxsat::Weight>> clauses;  // DIMACS literals, weight
  maxsat::Cost optimum;
};

// Small instances whose bound comes from the patterns the resolution rules rewrite, with weights that
// split unevenly and sums beyond 64 bits.
const Pattern kPatterns[] = {
    {"complementary_units", {{{1}, 5}, {{-1}, 3}}, 3},
    {"chain", {{{1}, 4}, {{-1, 2}, 6}, {{-2, 3}, 2}, {{-3}, 5}}, 2},
    {"cycle", {{{1}, 3}, {{-1, 2}, 3}, {{-1, 3}, 3}, {{-2, -3}, 3}}, 3},
    {"chain_through_hard", {{{1}, 7}, {{-1, 2}, maxsat::kHardWeight}, {{-2}, 9}}, 7},
    {"huge_units",
     {{{1}, kTop}, {{-1}, kTop}, {{2}, kTop}, {{-2}, kTop}, {{3}, kTop}, {{-3}, kTop}},
     maxsat::Cost{kTop} * 3},
    {"huge_chain",
     {{{1}, kTop}, {{-1, 2}, kTop}, {{-2}, kTop - 1}, {{2, 3}, kTop}, {{-3}, kTop}},
     maxsat::Cost{kTop} - 1},
    {"empty_and_tautology", {{{}, 4}, {{1, -1}, 9}, {{2, 2}, 1}, {{-2}, 1}}, 5},
};

TEST(SearchPatterns, ProvesTheOptimum) {
  const std::atomic<bool> never_stop{false};
  for (const Pattern& pattern : kPatterns) {
    SCOPED_TRACE(pattern.name);
    maxsat::Instance instance;
    for (const auto& [lits, weight] : pattern.clauses) instance.add_clause(lits, weight);
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    ASSERT_EQ(Search(context).run(), EngineResult::optimum_proved) << context.failure;
    EXPECT_TRUE(incumbent.cost() == pattern.optimum) << maxsat::to_decimal(incumbent.cost());
    EXPECT_TRUE(context.bounds.lower() == pattern.optimum);
  }
}

// What each bounding technique adds at the root, on formulas small enough to follow by hand: the root's
// bound and the statistics that show the technique at work. Rows with an option switched off show that the
// formula needs the technique.
using Clauses = std::vector<std::pair<std::vector<int>, maxsat::Weight>>;  // DIMACS literals, weight

constexpr maxsat::Weight kH = maxsat::kHardWeight;

// A tree-shaped refutation: resolved forward into the empty clause.
const Clauses kChain{{{1}, 4}, {{-1, 2}, 6}, {{-2, 3}, 2}, {{-3}, 5}};
// The first subset needs three-literal compensation clauses; resolved, it leaves room for a second one.
// Kept, or with compensation clauses of two literals only, it uses up what the second one needs.
const Clauses kSecondSubsetAfterResolution{{{4, -1, 5}, kH}, {{4, -2}, 1}, {{-5}, 1},     {{2}, 1},
                                           {{1, 5}, 2},      {{-4}, 1},    {{-2, -1}, kH}};
// No unit clause: only probing x1 finds that both of its signs fail. Each refutation resolves into a
// unit ({¬1}, {1}), and the two units cancel.
const Clauses kBothSignsFail{{{1, 2}, 1}, {{1, -2}, 1}, {{-1, 3}, 1}, {{-1, -3}, 1}};
// The refutation of ¬1 uses ¬1 twice: resolved forward along the tree it needs three-literal compensation
// clauses (backwards, four), more than probes get by default.
const Clauses kProbeUsedTwice{{{1, 5}, 1}, {{-3, 4, -5}, 1}, {{-4, 1}, 1}, {{3}, 1}};

struct RootCase {
  const char* name;
  Clauses clauses;
  std::optional<std::vector<int>> incumbent;  // its true variables (the rest false)
  SearchOptions options;
  struct {  // bound_root() and the statistics after it
    maxsat::Cost bound;
    std::uint64_t subsets, resolved_subsets, failed_literal_subsets, fixed_literals;
  } expected;
};

const RootCase kRootCases[] = {
    // {1},{¬1} cancel without a propagation: no subset is searched for.
    {"complementary_units", {{{1}, 5}, {{-1}, 3}}, {}, {}, {3, 0, 1, 0, 0}},
    {"chain", kChain, {}, {}, {2, 1, 1, 0, 0}},
    {"chain_kept", kChain, {}, {.resolve_subsets = false}, {2, 1, 0, 0, 0}},
    {"second_subset_after_resolution", kSecondSubsetAfterResolution, {}, {}, {2, 2, 2, 0, 0}},
    {"second_subset_without_resolution",
     kSecondSubsetAfterResolution,
     {},
     {.resolve_subsets = false},
     {1, 1, 0, 0, 0}},
    {"second_subset_with_binary_compensation",
     kSecondSubsetAfterResolution,
     {},
     {.max_resolved_clause = 2},
     {1, 1, 0, 0, 0}},
    {"failed_literals", kBothSignsFail, {}, {}, {1, 0, 3, 0, 0}},
    {"failed_literals_unresolved", kBothSignsFail, {}, {.resolve_failed_literals = false}, {1, 0, 0, 1, 0}},
    {"failed_literals_off", kBothSignsFail, {}, {.failed_literals = false}, {0, 0, 0, 0, 0}},
    {"probe_refutation_ternary", kProbeUsedTwice, {}, {.max_resolved_probe_clause = 3}, {0, 0, 1, 0, 0}},
    {"probe_refutation_binary", kProbeUsedTwice, {}, {}, {0, 0, 0, 0, 0}},
    // With the incumbent at 2, ¬1 alone reaches the upper bound, so 1 is fixed; {3} and {¬3} then cancel.
    {"failed_literal_fixes_the_other_sign",
     {{{1, 2}, 2}, {{1, -2}, 2}, {{-1, 3}, 1}, {{-1, -3}, 1}},
     std::vector<int>{},
     {},
     {1, 1, 2, 0, 1}},
    // After {1},{¬1} cancel and {2} gives 1 to a subset, its remaining 1 would reach the incumbent's 3.
    {"unit_fixing",
     {{{1}, 1}, {{-1}, 1}, {{2}, 2}, {{-2, 3}, 1}, {{-2, -3}, 1}},
     std::vector<int>{},
     {},
     {2, 1, 2, 0, 1}},
    // A triangle's max-cut is its own mirror image: x1 is fixed true, its clauses become units and show
    // that one edge stays uncut (without probing, nothing else would).
    {"mirror_symmetry",
     {{{1, 2}, 1}, {{-1, -2}, 1}, {{2, 3}, 1}, {{-2, -3}, 1}, {{1, 3}, 1}, {{-1, -3}, 1}},
     {},
     {.failed_literals = false},
     {1, 1, 1, 0, 0}},
    // Cut at the root by the incumbent: the bound is the incumbent's cost.
    {"cut_by_incumbent", {{{1}, 1}, {{-1}, 1}}, std::vector<int>{1}, {}, {1, 0, 0, 0, 0}},
};

TEST(SearchRootBound, ShowsWhatEachTechniqueAdds) {
  const std::atomic<bool> never_stop{false};
  for (const RootCase& c : kRootCases) {
    SCOPED_TRACE(c.name);
    maxsat::Instance instance;
    for (const auto& [lits, weight] : c.clauses) instance.add_clause(lits, weight);
    Incumbent incumbent(instance);
    if (c.incumbent) {
      maxsat::Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 0);
      for (const int var : *c.incumbent) model[static_cast<std::size_t>(var)] = 1;
      ASSERT_TRUE(incumbent.offer(model));
    }
    SearchContext context(instance, incumbent, never_stop);
    Search search(context, c.options);
    const maxsat::Cost bound = search.bound_root();
    const SearchStatistics& statistics = search.statistics();
    EXPECT_TRUE(bound == c.expected.bound) << "bound " << maxsat::to_decimal(bound);
    EXPECT_EQ(statistics.subsets, c.expected.subsets);
    EXPECT_EQ(statistics.resolved_subsets, c.expected.resolved_subsets);
    EXPECT_EQ(statistics.failed_literal_subsets, c.expected.failed_literal_subsets);
    EXPECT_EQ(statistics.fixed_literals, c.expected.fixed_literals);
  }
}

// Children inherit the subsets set aside above them instead of finding them again.
TEST(SearchKeepSubsets, ChildrenFindFewerSubsets) {
  maxsat::Instance instance;
  const Clauses clauses{{{-3, 4}, kH},     {{-3, -2, 5}, 1}, {{1}, 3},         {{-4, 2}, 1},
                        {{-1, -4, -2}, 1}, {{3}, 1},         {{5, -4, -1}, 3}, {{-3, -5}, 1}};
  for (const auto& [lits, weight] : clauses) instance.add_clause(lits, weight);
  const auto subsets_found = [&instance](bool keep) {
    const std::atomic<bool> never_stop{false};
    Incumbent incumbent(instance);
    SearchContext context(instance, incumbent, never_stop);
    Search search(context, {.keep_subsets = keep});
    EXPECT_EQ(search.run(), EngineResult::optimum_proved);
    EXPECT_TRUE(incumbent.cost() == 1);
    return search.statistics().subsets;
  };
  EXPECT_LT(subsets_found(true), subsets_found(false));
}

// Weights of a huge common part plus small residues. Subsets through the pieces that earlier subsets
// leave of the residues add next to nothing to the bound, yet every node searches for them: left out, the
// same proofs take a third to a ninth of the subsets (on 100 variables: 0.2 s instead of more than 20).
TEST(SearchCommonWeightPart, ResiduePiecesLeftOutOfSubsetsSaveBoundingWork) {
  const std::atomic<bool> never_stop{false};
  for (const std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    const maxsat::Instance instance =
        test_support::random_common_part(seed, {.vars = 80, .clauses = 700, .min_width = 2});
    const auto solve = [&](bool ignore_pieces) {
      Incumbent incumbent(instance);
      SearchContext context(instance, incumbent, never_stop);
      Search search(context, {.ignore_residue_pieces = ignore_pieces});
      EXPECT_EQ(search.run(), EngineResult::optimum_proved);
      return std::pair{incumbent.cost(), search.statistics().subsets};
    };
    const auto [optimum, subsets] = solve(true);
    const auto [optimum_with_pieces, subsets_with_pieces] = solve(false);
    EXPECT_TRUE(optimum == optimum_with_pieces);
    EXPECT_LT(2 * subsets, subsets_with_pieces);
  }
}

TEST(SearchStop, ReturnsInterruptedWithoutClaim) {
  // Random Max-2-SAT far beyond what finishes quickly.
  maxsat::Instance instance;
  std::uint64_t state = 12345;
  auto next = [&state](int bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
  };
  for (int i = 0; i < 2000; ++i) {
    const std::vector<int> lits{(next(2) ? 1 : -1) * (1 + next(150)), (next(2) ? 1 : -1) * (1 + next(150))};
    instance.add_clause(lits, 1);
  }
  const std::atomic<bool> stop{true};
  Incumbent incumbent(instance);
  SearchContext context(instance, incumbent, stop);
  EXPECT_EQ(Search(context).run(), EngineResult::interrupted);
  EXPECT_EQ(search_cubes(context, make_cubes(instance, 4), 2), EngineResult::interrupted);
  EXPECT_TRUE(context.bounds.lower() == 0);
}

}  // namespace
}  // namespace molvane::bnb
