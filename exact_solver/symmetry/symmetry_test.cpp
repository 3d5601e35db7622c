// The formula's symmetries and the lex-leader clauses that break them: every generator found maps the
// formula onto itself, the symmetries the formulas are built with are found, and of every set of
// assignments the generators map onto each other, the lexicographically smallest satisfies the clauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <span>
#include <vector>

#include "exact_solver/symmetry/formula_symmetries.h"
#include "exact_solver/symmetry/lex_leader.h"
#include "test_support/process_stats.h"
#include "test_support/random_instances.h"

namespace molvane {
namespace {

using maxsat::Instance;

using test_support::pigeons_in_holes;

Instance from_clauses(const std::vector<std::pair<maxsat::Weight, std::vector<int>>>& clauses) {
  Instance instance;
  for (const auto& [weight, lits] : clauses) instance.add_clause(lits, weight);
  return instance;
}

using WeightedClause = std::pair<maxsat::Weight, std::vector<int>>;

std::vector<WeightedClause> sorted_clauses(const Instance& instance, const std::vector<int>& image) {
  std::vector<WeightedClause> clauses;
  clauses.reserve(instance.num_clauses());
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    std::vector<int> lits;
    for (int lit : instance.clause(i)) lits.push_back(lit > 0 ? image[lit] : -image[-lit]);
    std::sort(lits.begin(), lits.end(), maxsat::literal_before);
    clauses.emplace_back(instance.weights[i], std::move(lits));
  }
  std::sort(clauses.begin(), clauses.end());
  return clauses;
}

// Whether `permutation` maps the formula's hard clauses onto its hard clauses and each soft clause onto a
// soft clause of the same weight (as multisets of clauses).
bool is_symmetry(const Instance& instance, const LiteralPermutation& permutation) {
  std::vector<int> identity(static_cast<std::size_t>(instance.num_vars) + 1);
  for (int var = 0; var <= instance.num_vars; ++var) identity[var] = var;
  std::vector<int> image = identity;
  std::vector<bool> hit(identity.size(), false);
  for (const auto& [var, lit] : permutation.images) {
    const int target = lit < 0 ? -lit : lit;
    if (var < 1 || var > instance.num_vars || target < 1 || target > instance.num_vars) return false;
    image[var] = lit;
  }
  // A permutation: no two variables go to the same one.
  for (int var = 1; var <= instance.num_vars; ++var) {
    const int target = image[var] < 0 ? -image[var] : image[var];
    if (hit[target]) return false;
    hit[target] = true;
  }
  return sorted_clauses(instance, identity) == sorted_clauses(instance, image);
}

std::vector<LiteralPermutation> generators_of(const Instance& instance) {
  const std::unique_ptr<SymmetrySearch> search = SymmetrySearch::start(instance, {}, [] { return false; });
  if (!search) return {};
  EXPECT_TRUE(
      search->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60), [] { return false; }));
  return search->generators();
}

TEST(FormulaSymmetries, FindsTheSymmetriesAFormulaIsBuiltWith) {
  constexpr auto hard = maxsat::kHardWeight;
  struct Case {
    const char* name;
    Instance instance;
    bool symmetric;
  };
  const Case cases[] = {
      {"pigeons and holes", pigeons_in_holes(4, 3), true},
      // x and not x, equally heavy: the only symmetry sends x to its negation.
      {"a variable and its negation", from_clauses({{3, {1}}, {3, {-1}}}), true},
      // Swapping 1 and 2 maps the hard clause onto itself but a soft clause onto a heavier one.
      {"different weights", from_clauses({{hard, {-1, -2}}, {1, {1}}, {2, {2}}}), false},
      // Swapping 1 and 2 would turn the hard clause into a soft one.
      {"hard and soft", from_clauses({{hard, {1, 3}}, {1, {2, 3}}}), false},
      {"interchangeable soft units", from_clauses({{hard, {-1, -2}}, {5, {1}}, {5, {2}}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LiteralPermutation> generators = generators_of(c.instance);
    EXPECT_EQ(!generators.empty(), c.symmetric);
    for (const LiteralPermutation& generator : generators) EXPECT_TRUE(is_symmetry(c.instance, generator));
  }
  const std::vector<LiteralPermutation> negation = generators_of(cases[1].instance);
  ASSERT_EQ(negation.size(), 1u);
  EXPECT_EQ(negation[0].images, (std::vector<std::pair<int, int>>{{1, -1}}));
}

TEST(FormulaSymmetries, EveryGeneratorFoundMapsTheFormulaOntoItself) {
  std::size_t found = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const Instance instance = seed % 2
                                  ? test_support::random_mirrored(seed, 12)
                                  : test_support::random_instance(seed, {.max_vars = 8, .with_hard = true});
    for (const LiteralPermutation& generator : generators_of(instance)) {
      EXPECT_TRUE(is_symmetry(instance, generator));
      ++found;
    }
  }
  EXPECT_GT(found, 50u);
}

TEST(FormulaSymmetries, LargeFormulasAreLeftAloneAndARunningSearchMayBeAbandoned) {
  const Instance instance = pigeons_in_holes(30, 29);
  EXPECT_EQ(SymmetrySearch::start(instance, {.max_graph_edges = 1000}, [] { return false; }), nullptr);
  EXPECT_EQ(SymmetrySearch::start(instance, {}, [] { return true; }), nullptr);
  const std::size_t threads_before = test_support::thread_count_before_threads();
  for (int run = 0; run < 5; ++run) {
    std::unique_ptr<SymmetrySearch> search = SymmetrySearch::start(instance, {}, [] { return false; });
    ASSERT_NE(search, nullptr);
    search.reset();  // stops the search if it is still running, and joins its thread
    EXPECT_EQ(test_support::thread_count(), threads_before);
  }
}

// The value of a literal under an assignment of variables 1..n (value[v - 1]).
bool holds(const std::vector<bool>& value, int lit) { return lit > 0 ? value[lit - 1] : !value[-lit - 1]; }

// The lex-leader clauses over an assignment of the formula's variables: each chain variable takes the
// least value the clauses force on it (they come in chain order, and only ever force a chain variable
// true), after which every clause must hold.
bool satisfies(const std::vector<std::vector<int>>& clauses, int num_vars, std::vector<bool> value) {
  value.resize(value.size() + 4096, false);
  for (const std::vector<int>& clause : clauses) {
    const int last = clause.back();
    const bool others_false =
        std::none_of(clause.begin(), clause.end() - 1, [&](int l) { return holds(value, l); });
    if (others_false && last > num_vars) value[last - 1] = true;
  }
  return std::all_of(clauses.begin(), clauses.end(), [&](const std::vector<int>& clause) {
    return std::any_of(clause.begin(), clause.end(), [&](int l) { return holds(value, l); });
  });
}

// Assignments of variables 1..n as bit masks, variable v in bit v - 1.
std::vector<bool> values_of(std::uint32_t bits, int n) {
  std::vector<bool> value(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) value[v] = (bits >> v) & 1;
  return value;
}

// The image of an assignment: each variable takes the value of the literal the generator sends it to.
std::uint32_t image_of(std::uint32_t bits, int n, const LiteralPermutation& generator) {
  const std::vector<bool> value = values_of(bits, n);
  std::uint32_t image = bits;
  for (const auto& [var, lit] : generator.images) {
    const std::uint32_t bit = 1u << (var - 1);
    image = holds(value, lit) ? image | bit : image & ~bit;
  }
  return image;
}

// Whether an assignment is no greater than its image under the generator, comparing the moved variables
// in the generator's order (false before true): what one whole chain of clauses asks of it.
bool at_most_its_image(std::uint32_t bits, int n, const LiteralPermutation& generator) {
  const std::vector<bool> value = values_of(bits, n);
  for (const auto& [var, lit] : generator.images) {
    const bool own = value[var - 1];
    if (own != holds(value, lit)) return !own;
  }
  return true;
}

// Every assignment's set of images under the generators holds one that satisfies the clauses: its
// lexicographically smallest (variable 1 first, false before true). Each set is gone through once. With
// every chain whole, the clauses keep exactly the assignments no greater than their image under each
// generator; cut chains keep more (never fewer).
void expect_lex_leaders_kept(const Instance& instance, const LexLeaderLimits& limits, bool chains_whole) {
  const std::vector<LiteralPermutation> generators = generators_of(instance);
  std::vector<std::vector<int>> clauses;
  int next_var = instance.num_vars;
  add_lex_leader_clauses(
      generators, limits, [&] { return ++next_var; },
      [&](std::span<const int> clause) { clauses.emplace_back(clause.begin(), clause.end()); });
  const int n = instance.num_vars;
  ASSERT_LE(n, 16);
  std::vector<bool> seen(std::size_t{1} << n, false);
  std::size_t kept = 0, leaders = 0;
  for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
    kept += satisfies(clauses, n, values_of(bits, n)) ? 1 : 0;
    leaders += std::all_of(generators.begin(), generators.end(),
                           [&](const LiteralPermutation& g) { return at_most_its_image(bits, n, g); });
    if (seen[bits]) continue;
    seen[bits] = true;
    std::vector<std::uint32_t> orbit{bits};
    for (std::size_t next = 0; next < orbit.size(); ++next) {
      for (const LiteralPermutation& generator : generators) {
        const std::uint32_t image = image_of(orbit[next], n, generator);
        if (!seen[image]) {
          seen[image] = true;
          orbit.push_back(image);
        }
      }
    }
    std::vector<bool> smallest = values_of(orbit[0], n);
    for (std::uint32_t member : orbit) smallest = std::min(smallest, values_of(member, n));
    ASSERT_TRUE(satisfies(clauses, n, smallest)) << "assignment " << bits;
  }
  if (chains_whole) {
    EXPECT_EQ(kept, leaders);
  } else {
    EXPECT_GE(kept, leaders);
  }
  if (!generators.empty()) {
    EXPECT_LT(kept, 1u << n);
  }
}

TEST(LexLeader, KeepsTheSmallestOfEverySetOfSymmetricAssignments) {
  struct Case {
    const char* name;
    Instance instance;
    LexLeaderLimits limits;
    bool chains_whole;
  };
  const Case cases[] = {
      {"pigeons and holes", pigeons_in_holes(4, 3), {}, true},
      {"chains cut short", pigeons_in_holes(4, 3), {.max_variables_per_generator = 2}, false},
      {"few clauses", pigeons_in_holes(3, 3), {.max_clauses = 7}, false},
      {"a variable and its negation", from_clauses({{3, {1}}, {3, {-1}}, {1, {2}}}), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lex_leaders_kept(c.instance, c.limits, c.chains_whole);
  }
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    expect_lex_leaders_kept(test_support::random_mirrored(seed, 10), {}, true);
  }
}

}  // namespace
}  // namespace molvane
