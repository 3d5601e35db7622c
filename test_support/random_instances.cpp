/*
 * Builds MaxSAT inputs clause by clause, as text or as an Instance, mostly from random draws. A
 * generator that draws seeds its own engine at the start and shares no state with the others, so
 * equal arguments repeat the same draws. The order of draws is thus part of what a seed means: one
 * draw added, dropped or moved changes what follows it.
 */
#include "test_support/random_instances.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "greedy_start/rng.h"
#include "test_support/brute_force.h"

namespace test_support {

namespace {

// huge_weights wins over weighted. The last case draws nothing, so one seed can give different
// clauses, not just different weights, for weighted and unweighted shapes.
maxsat::Weight random_weight(std::mt19937_64& random, const RandomInstanceShape& shape) {
  if (shape.huge_weights) return maxsat::kMaxSoftWeight - random() % 1000;
  if (shape.weighted) return 1 + random() % 100;
  return 1;
}

}  // namespace

std::string random_clauses_text(std::uint64_t seed, int vars, int clauses, int max_len, int hard_every,
                                std::uint64_t max_weight) {
  greedy::Rng rng(seed);
  std::string text;
  for (int c = 0; c < clauses; ++c) {
    const bool hard = hard_every > 0 && rng.below(static_cast<std::uint32_t>(hard_every)) == 0;
    // Remainders run from 0 to max_weight - 1, hence the 1 +: with max_weight 10 a draw of 37
    // gives 8. max_weight must not be 0.
    text += hard ? "h" : std::to_string(1 + rng.next() % max_weight);
    const int len = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(max_len)));
    for (int i = 0; i < len; ++i) {
      const int var = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(vars)));
      text += rng.coin() ? " " : " -";
      text += std::to_string(var);
    }
    text += " 0\n";
  }
  return text;
}

maxsat::Instance random_common_part(std::uint64_t seed, const CommonPartShape& shape) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  instance.num_vars = shape.vars;
  for (int c = 0; c < shape.clauses; ++c) {
    // min_width may go up to 6: 1 gives 1 + 0..5, 4 gives 4 + 0..2, and at 7 the remainder would
    // divide by zero.
    const int width = shape.min_width + static_cast<int>(random() % (7 - shape.min_width));
    std::vector<int> lits;
    for (int i = 0; i < width; ++i) {
      const int var = 1 + static_cast<int>(random() % shape.vars);
      lits.push_back(random() % 2 ? var : -var);
    }
    if (random() % 3 == 0) lits.push_back(-lits[random() % lits.size()]);
    const bool light = shape.light_every > 0 && c % shape.light_every == 0;
    // A light clause weighs 1 to spread. With light_every 10 and 50 clauses those are c = 0, 10,
    // 20, 30 and 40.
    instance.add_clause(lits, (light ? 1 : shape.base) + random() % shape.spread);
  }
  return instance;
}

maxsat::Instance random_instance(std::uint64_t seed, const RandomInstanceShape& shape) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  const int vars = 1 + static_cast<int>(random() % shape.max_vars);
  instance.num_vars = vars;
  const int clauses = 1 + static_cast<int>(random() % (4 * vars + 4));
  for (int c = 0; c < clauses; ++c) {
    // Mostly short clauses, now and then an empty one or a tautology.
    const int length = static_cast<int>(random() % 20 == 0 ? 0 : 1 + random() % 3);
    std::vector<int> lits;
    for (int i = 0; i < length; ++i) {
      const int var = 1 + static_cast<int>(random() % vars);
      lits.push_back(random() % 2 ? var : -var);
    }
    const bool hard = shape.with_hard && random() % 3 == 0;
    // With with_hard set, about one round in 240 (1/20 * 1/3 * 1/4) still adds an empty hard
    // clause, which nothing satisfies, so callers must expect some instances without a model.
    if (hard && lits.empty() && random() % 4 != 0) continue;  // keep most hard-clause instances satisfiable
    instance.add_clause(lits, hard ? maxsat::kHardWeight : random_weight(random, shape));
  }
  return instance;
}

// max_vars must be at least 2, since max_vars - 1 divides. Leaving every vertex out satisfies all
// the hard clauses, so a model always exists.
maxsat::Instance random_independent_set(std::uint64_t seed, int max_vars) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  instance.num_vars = 2 + static_cast<int>(random() % (max_vars - 1));
  for (int a = 1; a <= instance.num_vars; ++a)
    for (int b = a + 1; b <= instance.num_vars; ++b)
      if (random() % 3 != 0) instance.add_clause(std::vector<int>{-a, -b}, maxsat::kHardWeight);
  for (int v = 1; v <= instance.num_vars; ++v) instance.add_clause(std::vector<int>{v}, 1 + random() % 3);
  return instance;
}

maxsat::Instance random_weighted_independent_set(std::uint64_t seed, int max_vars) {
  std::mt19937_64 random(seed);
  const int n = 2 + static_cast<int>(random() % (max_vars - 1));
  const auto density = 20 + random() % 80;
  std::vector<int> chosen(static_cast<std::size_t>(n) + 1);
  // chosen[v] is the literal that is true when v is in the set; slot 0 stays unused. For -2 and 3
  // the conflict is the clause (2, -3).
  for (int v = 1; v <= n; ++v) chosen[static_cast<std::size_t>(v)] = random() % 2 ? v : -v;
  // Near 2^63-1, within a thousand, or spread over twelve orders of magnitude.
  const auto weight = [&random, kind = seed % 3] {
    if (kind == 0) return maxsat::kMaxSoftWeight - random() % 1000;
    if (kind == 1) return 1 + random() % 1000;
    return (std::uint64_t{1} << (random() % 40)) + random() % 1000;
  };
  maxsat::Instance instance;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b)
      if (random() % 100 < density)
        instance.add_clause(
            std::vector<int>{-chosen[static_cast<std::size_t>(a)], -chosen[static_cast<std::size_t>(b)]},
            maxsat::kHardWeight);
  for (int v = 1; v <= n; ++v) {
    const int lit = chosen[static_cast<std::size_t>(v)];
    instance.add_clause(std::vector<int>{lit}, weight());
    if (random() % 8 == 0) instance.add_clause(std::vector<int>{lit}, weight());
    // Contradicts the soft units just added, so their weight is lost in every model; the hard
    // clauses still hold when no vertex is taken.
    if (random() % 10 == 0) instance.add_clause(std::vector<int>{-lit}, maxsat::kHardWeight);
  }
  return instance;
}

maxsat::Instance random_mirrored(std::uint64_t seed, int max_vars) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  instance.num_vars = 2 + static_cast<int>(random() % (max_vars - 1));
  const auto weight = [&random] { return 1 + random() % 4; };
  // Takes lits by value, because it flips the signs in its own copy, and one w for both clauses,
  // since two separate weights would break the mirror.
  const auto add_pair = [&instance](std::vector<int> lits, maxsat::Weight w) {
    instance.add_clause(lits, w);
    for (int& lit : lits) lit = -lit;
    instance.add_clause(lits, w);
  };
  for (int a = 1; a <= instance.num_vars; ++a) {
    for (int b = a + 1; b <= instance.num_vars; ++b) {
      if (random() % 2 == 0) add_pair({a, b}, weight());
    }
  }
  if (random() % 2 == 0) add_pair({1}, weight());
  if (instance.num_vars >= 3) add_pair({1, -2, 3}, weight());
  // False only with 1 true and 2 false, which the mirrored model turns round. Variable 2 exists,
  // as num_vars is at least 2.
  if (seed % 5 == 0) instance.add_clause(std::vector<int>{2, -1}, weight());
  return instance;
}

maxsat::Instance pigeons_in_holes(int pigeons, int holes) {
  maxsat::Instance instance;
  // Numbers pigeon by pigeon from 1: with 3 holes, pigeon 2 in hole 1 is 2 * 3 + 1 + 1 = 8.
  const auto var = [holes](int pigeon, int hole) { return pigeon * holes + hole + 1; };
  for (int p = 0; p < pigeons; ++p) {
    std::vector<int> somewhere;
    for (int h = 0; h < holes; ++h) somewhere.push_back(var(p, h));
    instance.add_clause(somewhere, 1);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q)
        instance.add_clause(std::vector<int>{-var(p, h), -var(q, h)}, maxsat::kHardWeight);
  return instance;
}

maxsat::Instance clique_problem(int vertices, std::uint64_t conflict_percent) {
  // A fixed seed and one draw per pair: for the same vertices, a higher conflict_percent keeps
  // every conflict of a lower one and can only add to them.
  std::mt19937_64 random(7);
  maxsat::Instance instance;
  for (int a = 1; a <= vertices; ++a)
    for (int b = a + 1; b <= vertices; ++b)
      if (random() % 100 < conflict_percent)
        instance.add_clause(std::vector<int>{-a, -b}, maxsat::kHardWeight);
  for (int v = 1; v <= vertices; ++v) instance.add_clause(std::vector<int>{v}, 1 + random() % 1000);
  return instance;
}

maxsat::Instance facility_location(std::uint64_t seed, int facilities, int customers) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> place(0, 100);
  std::vector<std::pair<double, double>> facility(facilities), customer(customers);
  for (auto& point : facility) point = {place(random), place(random)};
  for (auto& point : customer) point = {place(random), place(random)};
  maxsat::Instance instance;
  const auto open = [](int f) { return f + 1; };
  // With 3 facilities, 1 to 3 are the open variables and customer 1 served by facility 2 is 3 + 3
  // + 2 + 1 = 9. one_facility_for_all repeats this numbering and must change with it.
  const auto serves = [&](int c, int f) { return facilities + c * facilities + f + 1; };
  for (int f = 0; f < facilities; ++f) instance.add_clause(std::vector<int>{-open(f)}, 150 + random() % 100);
  for (int c = 0; c < customers; ++c) {
    std::vector<int> some;
    for (int f = 0; f < facilities; ++f) {
      some.push_back(serves(c, f));
      instance.add_clause(std::vector<int>{-serves(c, f), open(f)}, maxsat::kHardWeight);
      const double distance =
          std::hypot(customer[c].first - facility[f].first, customer[c].second - facility[f].second);
      // Rounded down plus 1, so never 0: a distance of 5.7 weighs 6. Opposite corners are about
      // 141.4 apart, so a service weighs at most 142, less than opening any facility (150 to 249).
      instance.add_clause(std::vector<int>{-serves(c, f)}, 1 + static_cast<maxsat::Weight>(distance));
    }
    instance.add_clause(some, maxsat::kHardWeight);
  }
  return instance;
}

maxsat::Assignment one_facility_for_all(const maxsat::Instance& instance, int facilities, int customers) {
  std::optional<maxsat::Assignment> best;
  maxsat::Cost best_cost = 0;
  for (int f = 0; f < facilities; ++f) {
    maxsat::Assignment model(instance.num_vars + 1, 0);
    model[f + 1] = 1;
    for (int c = 0; c < customers; ++c) model[facilities + c * facilities + f + 1] = 1;
    const maxsat::Cost cost = check_model(instance, model).cost;
    // The strict < keeps the first facility on a tie.
    if (!best || cost < best_cost) {
      best = model;
      best_cost = cost;
    }
  }
  // Needs at least one facility; without one, best is empty.
  return *best;
}

}  // namespace test_support
