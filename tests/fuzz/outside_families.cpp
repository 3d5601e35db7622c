#include "tests/fuzz/outside_families.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/clause_making.h"

namespace fuzz {
namespace {

// 1-6 literals over 1..num_vars, variables drawn freely (so repeats happen), and now and then a
// tautology or a literal written twice on purpose.
std::vector<int> wide_clause(Random& random, int num_vars, bool tautology_allowed = true) {
  std::vector<int> lits;
  const int width = static_cast<int>(random.between(1, 6));
  for (int i = 0; i < width; ++i) {
    const int var = static_cast<int>(random.between(1, num_vars));
    lits.push_back(random.chance(1, 2) ? var : -var);
  }
  if (tautology_allowed && random.chance(1, 8)) lits.push_back(-lits[random.below(lits.size())]);
  if (random.chance(1, 8)) lits.push_back(lits[random.below(lits.size())]);
  return lits;
}

// Spread over the whole range: a random power of two, then a random value of that size.
Weight spread_weight(Random& random) {
  if (random.chance(1, 10)) return kMaxSoftWeight;
  if (random.chance(1, 10)) return 1;
  const unsigned exponent = static_cast<unsigned>(random.below(63));
  const Weight low = Weight{1} << exponent;
  return std::min<Weight>(kMaxSoftWeight, low + random.below(low));
}

// Enumerable sizes: at most 18 variables, the clause count kept where enumeration stays quick.
int clause_count(Random& random, int num_vars, int per_var_max, int cap) {
  return static_cast<int>(std::min<std::int64_t>(cap, random.between(num_vars, num_vars * per_var_max)));
}

// An assignment the large common-part instances hide: every clause holds under it but one per core, a
// core being all 2^k sign patterns over k variables (no assignment satisfies them all); the clause it
// breaks in each core is that core's lightest, so the sum of those is the optimum.
class HiddenAssignment {
 public:
  HiddenAssignment(Random& random, int num_vars) : value_(static_cast<std::size_t>(num_vars) + 1) {
    for (int var = 1; var <= num_vars; ++var) value_[static_cast<std::size_t>(var)] = random.chance(1, 2);
  }
  bool holds(int lit) const { return (lit > 0) == value_[static_cast<std::size_t>(std::abs(lit))]; }
  // The clause with one literal turned when none held (a tautology always holds).
  std::vector<int> kept(Random& random, std::vector<int> lits) const {
    if (std::none_of(lits.begin(), lits.end(), [&](int lit) { return holds(lit); })) {
      int& turned = lits[random.below(lits.size())];
      const int was = turned;
      for (int& lit : lits) {
        if (lit == was) lit = -lit;  // a repeated literal turns with it
      }
    }
    return lits;
  }

 private:
  std::vector<char> value_;
};

Weight common_weight(Random& random, Weight base, const std::vector<Weight>& residues) {
  if (!residues.empty()) return base + residues[random.below(residues.size())];
  return base + random.below(10'000);
}

}  // namespace

// ~100 variables, ~1000 clauses, no hard clauses, weights B + r: the shape on which stratification makes
// dozens of levels. Most clauses are in cores, over variables the cores share freely, so that the cores a
// solver finds overlap the planted ones; the optimum is planted (too many variables to enumerate).
Instance planted_common_part(Random& random, Weight base, const std::vector<Weight>& residues, int min_vars,
                             int max_vars) {
  Instance instance;
  const int n = static_cast<int>(random.between(min_vars, max_vars));
  const int filler = static_cast<int>(random.between(0, 400));
  const int cores = static_cast<int>(random.between(60, 250));
  const HiddenAssignment hidden(random, n);
  Cost optimum = 0;
  for (int c = 0; c < cores; ++c) {
    const std::vector<int> vars = distinct_clause(random, n, static_cast<int>(random.between(2, 3)));
    std::vector<Clause> core;
    for (std::uint32_t pattern = 0; pattern < (1u << vars.size()); ++pattern) {
      std::vector<int> lits;
      for (std::size_t i = 0; i < vars.size(); ++i) {
        const int var = std::abs(vars[i]);
        lits.push_back((pattern >> i) & 1 ? var : -var);
      }
      if (random.chance(1, 8)) lits.push_back(lits.front());
      core.push_back(soft(std::move(lits), common_weight(random, base, residues)));
    }
    const auto broken = std::find_if(core.begin(), core.end(), [&](const Clause& clause) {
      return std::none_of(clause.lits.begin(), clause.lits.end(), [&](int lit) { return hidden.holds(lit); });
    });
    const auto lightest = std::min_element(
        core.begin(), core.end(), [](const Clause& a, const Clause& b) { return a.weight < b.weight; });
    std::swap(broken->weight, lightest->weight);
    optimum += broken->weight;
    for (Clause& clause : core) instance.clauses.push_back(std::move(clause));
  }
  for (int i = 0; i < filler; ++i) {
    std::vector<int> lits = wide_clause(random, n);
    if (random.chance(1, 3)) lits.push_back(-lits.front());
    instance.clauses.push_back(
        soft(hidden.kept(random, std::move(lits)), common_weight(random, base, residues)));
  }
  // The cores among the rest, not in one block at the front.
  for (std::size_t i = instance.clauses.size(); i > 1; --i) {
    std::swap(instance.clauses[i - 1], instance.clauses[random.below(i)]);
  }
  instance.planted_optimum = optimum;
  return instance;
}

Instance planted_common_part(Random& random, int min_vars, int max_vars) {
  return planted_common_part(random, 10'000'000'000'000'000ULL + random.below(1'000'000'000'000'000ULL), {},
                             min_vars, max_vars);
}

namespace {

Weight random_base(Random& random) {
  return 10'000'000'000'000'000ULL + random.below(5'000'000'000'000'000ULL);
}

}  // namespace

// Random clauses of 1-6 literals: no hard clauses, some, or mostly hard ones; small or spread weights.
Instance wide_random(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(2, 18));
  const int m = clause_count(random, n, 12, 220);
  const std::uint64_t hard_share = random.below(3) * 2;  // in eighths: none, a quarter, a half
  const Weight max_weight = random.chance(1, 2) ? 10 : 1'000'000;
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = wide_clause(random, n);
    instance.clauses.push_back(
        random.chance(hard_share, 8)
            ? hard(std::move(lits))
            : soft(std::move(lits), random.between(1, static_cast<std::int64_t>(max_weight))));
  }
  return instance;
}

// Weights from 1 to 2^63-1, of every size between.
Instance spread_weights(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(2, 16));
  const int m = clause_count(random, n, 6, 90);
  const bool partial = random.chance(1, 2);
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = wide_clause(random, n);
    instance.clauses.push_back(partial && random.chance(1, 5) ? hard(std::move(lits))
                                                              : soft(std::move(lits), spread_weight(random)));
  }
  return instance;
}

// Weights B + r with B about 10^16 and r below 10^4 (sometimes only a few distinct r), no hard clauses as a
// rule, a third of the clauses tautological; enumerable in three of four, ~100 variables and planted in
// the fourth.
Instance common_part(Random& random, const GeneratorLimits&) {
  const Weight base = random_base(random);
  std::vector<Weight> residues;
  if (random.chance(1, 3)) {
    const auto distinct = random.between(1, 5);
    for (std::int64_t i = 0; i < distinct; ++i) residues.push_back(random.below(10'000));
  }
  if (random.chance(1, 4)) return planted_common_part(random, base, residues, 60, 120);
  Instance instance;
  const int n = static_cast<int>(random.between(4, 17));
  const int m = clause_count(random, n, 15, 240);
  const bool some_hard = random.chance(1, 5);
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = wide_clause(random, n);
    if (random.chance(1, 3)) lits.push_back(-lits.front());
    instance.clauses.push_back(some_hard && random.chance(1, 10)
                                   ? hard(std::move(lits))
                                   : soft(std::move(lits), common_weight(random, base, residues)));
  }
  return instance;
}

// Weights in 2-5 layers, each layer's every weight above the sum of all lighter layers (a lexicographic
// objective written as one sum), equal within a layer or a little apart.
Instance lexicographic_layers(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(3, 16));
  const int layers = static_cast<int>(random.between(2, 5));
  const bool partial = random.chance(1, 3);
  Cost below = 0;  // the sum of every lighter layer's weights
  for (int layer = 0; layer < layers; ++layer) {
    const int count = static_cast<int>(random.between(2, 15));
    const Weight floor = static_cast<Weight>(below) + 1;
    const Weight layer_weight = floor * static_cast<Weight>(random.between(1, 3));
    const bool equal = random.chance(1, 2);
    for (int i = 0; i < count; ++i) {
      const Weight weight = equal ? layer_weight : layer_weight + random.below(layer_weight / 4 + 1);
      instance.clauses.push_back(soft(wide_clause(random, n), weight));
      below += weight;
    }
  }
  if (partial) {
    const int hard_count = static_cast<int>(random.between(1, n));
    for (int i = 0; i < hard_count; ++i) instance.clauses.push_back(hard(wide_clause(random, n)));
  }
  for (std::size_t i = instance.clauses.size(); i > 1; --i) {
    std::swap(instance.clauses[i - 1], instance.clauses[random.below(i)]);
  }
  return instance;
}

// No soft clause at all: the answer is cost 0 or no model. Clause counts around where random clauses of
// these widths stop having models.
Instance hard_only(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(1, 20));
  const int m = clause_count(random, n, 8, 160);
  for (int i = 0; i < m; ++i) instance.clauses.push_back(hard(wide_clause(random, n)));
  return instance;
}

// At most 16 variables used, at indices scattered up to a few thousand (the rest unused but listed in the
// answer); the declared count is raised further by the generator's dressing.
Instance unused_vars(Random& random, const GeneratorLimits& limits) {
  Instance instance;
  const int used = static_cast<int>(random.between(1, 16));
  const int spread = std::max(used, std::min(limits.max_index, static_cast<int>(random.between(20, 5000))));
  std::vector<int> vars;
  while (static_cast<int>(vars.size()) < used) {
    const int var = static_cast<int>(random.between(1, spread));
    if (std::find(vars.begin(), vars.end(), var) == vars.end()) vars.push_back(var);
  }
  const int m = clause_count(random, used, 6, 80);
  const bool partial = random.chance(1, 2);
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits;
    for (int lit : wide_clause(random, used)) lits.push_back(lit > 0 ? vars[lit - 1] : -vars[-lit - 1]);
    instance.clauses.push_back(partial && random.chance(1, 4)
                                   ? hard(std::move(lits))
                                   : soft(std::move(lits), random.between(1, 100)));
  }
  return instance;
}

}  // namespace fuzz
