#include "tests/fuzz/structured_families.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "tests/fuzz/clause_making.h"

namespace fuzz {
namespace {

// An assignment hidden in the instance: every hard clause holds under it, and so does every soft clause
// but the lightest of each core. A core is a set of soft clauses that the hard clauses forbid to hold
// together; no soft clause is in two cores. Any model then pays at least the lightest clause of every
// core, and the hidden assignment pays exactly that: the sum is the optimum.
class Planting {
 public:
  Planting(Random& random, int num_vars) : random_(random), value_(static_cast<std::size_t>(num_vars) + 1) {
    for (int var = 1; var <= num_vars; ++var) value_[static_cast<std::size_t>(var)] = random.chance(1, 2);
  }

  int true_literal(int var) const { return value_[static_cast<std::size_t>(var)] ? var : -var; }

  // The clause, made to hold under the hidden assignment (one literal turned when none held).
  std::vector<int> kept(std::vector<int> lits) {
    if (lits.empty() || std::any_of(lits.begin(), lits.end(), [&](int lit) { return holds(lit); }))
      return lits;
    int& turned = lits[random_.below(lits.size())];
    turned = -turned;
    return lits;
  }

  // A core of two soft clauses joined through a chain of implications: the light clause (over `start`,
  // false under the hidden assignment) implies the first link, each link the next, and the last link
  // rules out the heavy clause (over `end`, true under it). All variables distinct.
  void add_core(Instance& instance, const std::vector<int>& start, const std::vector<int>& chain,
                const std::vector<int>& end, Weight first_weight, Weight second_weight) {
    std::vector<int> light, heavy, links;
    for (int var : start) light.push_back(-true_literal(var));
    for (int var : end) heavy.push_back(true_literal(var));
    for (int var : chain) links.push_back(-true_literal(var));  // false: each implication holds
    if (links.empty()) {
      for (int p : light)
        for (int q : heavy) instance.clauses.push_back(hard({-p, -q}));
    } else {
      for (int p : light) instance.clauses.push_back(hard({-p, links.front()}));
      for (std::size_t i = 1; i < links.size(); ++i)
        instance.clauses.push_back(hard({-links[i - 1], links[i]}));
      for (int q : heavy) instance.clauses.push_back(hard({-links.back(), -q}));
    }
    instance.clauses.push_back(soft(light, std::min(first_weight, second_weight)));
    instance.clauses.push_back(soft(heavy, std::max(first_weight, second_weight)));
    optimum_ += std::min(first_weight, second_weight);
  }

  Cost optimum() const { return optimum_; }

 private:
  bool holds(int lit) const { return (lit > 0) == value_[static_cast<std::size_t>(std::abs(lit))]; }

  Random& random_;
  std::vector<bool> value_;
  Cost optimum_ = 0;
};

// `count` different variables drawn from `pool`.
std::vector<int> draw(Random& random, std::vector<int> pool, std::size_t count) {
  count = std::min(count, pool.size());
  for (std::size_t i = 0; i < count; ++i) std::swap(pool[i], pool[i + random.below(pool.size() - i)]);
  pool.resize(count);
  return pool;
}

std::vector<int> all_vars(int num_vars) {
  std::vector<int> vars(static_cast<std::size_t>(num_vars));
  std::iota(vars.begin(), vars.end(), 1);
  return vars;
}

// Weights in levels, as in multi-level objectives: every weight of a level exceeds the sum of all the
// weights below it. A level has one weight for all its clauses, or weights that differ a little.
std::vector<Weight> level_weights(Random& random, std::size_t count) {
  const int levels = static_cast<int>(random.between(2, 4));
  std::vector<int> level_of(count);
  for (int& level : level_of) level = static_cast<int>(random.below(static_cast<std::uint64_t>(levels)));
  std::vector<Weight> weights(count);
  Weight below = 0;  // the sum of the weights of the levels done so far
  Weight floor = 1;
  for (auto i = random.below(6); i > 0; --i) floor *= 10;
  for (int level = 0; level < levels; ++level) {
    const Weight base = below + random.between(1, static_cast<std::int64_t>(floor));
    const bool one_weight = random.chance(1, 2);
    const Weight shared = base + random.below(base);
    for (std::size_t i = 0; i < count; ++i) {
      if (level_of[i] != level) continue;
      weights[i] = one_weight ? shared : base + random.below(base);
      below += weights[i];
    }
  }
  return weights;
}

}  // namespace

// Variables in three or four layers, hard clauses between neighbouring layers (about 3.2 per variable),
// soft clauses (about 2.2 per variable) weighted in levels, the cores running down through the layers.
// A quarter of them small enough to enumerate, which checks the planting too.
Instance layered_levels(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.chance(1, 4) ? random.between(12, 20) : random.between(30, 42));
  const int layers = static_cast<int>(random.between(3, 4));
  std::vector<std::vector<int>> layer(static_cast<std::size_t>(layers));
  for (int var = 1; var <= n; ++var) layer[static_cast<std::size_t>((var - 1) * layers / n)].push_back(var);
  Planting planting(random, n);

  const int hard_count = n * static_cast<int>(random.between(25, 35)) / 10;
  for (int i = 0; i < hard_count; ++i) {
    const auto upper = random.below(static_cast<std::uint64_t>(layers - 1));
    std::vector<int> vars = draw(random, layer[upper], 1 + random.below(2));
    for (int var : draw(random, layer[upper + 1], 1 + random.below(2)))
      if (vars.size() < 3) vars.push_back(var);
    for (int& var : vars) var = random.chance(1, 2) ? var : -var;
    instance.clauses.push_back(hard(planting.kept(vars)));
  }

  const int soft_count = n * static_cast<int>(random.between(18, 26)) / 10;
  const int cores = static_cast<int>(random.between(2, n / 4));
  const std::vector<Weight> weights = level_weights(random, static_cast<std::size_t>(soft_count));
  std::size_t next_weight = 0;
  for (int core = 0; core < cores; ++core) {
    // Start near the top, one link per layer further down, the end in the layer after the last link.
    const std::vector<int> vars = draw(random, all_vars(n), 6);
    std::vector<int> sorted = vars;
    std::sort(sorted.begin(), sorted.end());  // the layers follow the variables' order
    const std::size_t starts = 1 + random.below(2), ends = 1 + random.below(2), links = random.below(3);
    const std::vector<int> start(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(starts));
    const std::vector<int> chain(sorted.begin() + static_cast<std::ptrdiff_t>(starts),
                                 sorted.begin() + static_cast<std::ptrdiff_t>(starts + links));
    const std::vector<int> end(sorted.end() - static_cast<std::ptrdiff_t>(ends), sorted.end());
    planting.add_core(instance, start, chain, end, weights[next_weight], weights[next_weight + 1]);
    next_weight += 2;
  }
  for (; next_weight < weights.size(); ++next_weight) {
    const int length = static_cast<int>(random.between(1, 3));
    instance.clauses.push_back(soft(planting.kept(distinct_clause(random, n, length)), weights[next_weight]));
  }
  // The hard clauses first, layer by layer, then the objective: the order such files are written in.
  std::stable_partition(instance.clauses.begin(), instance.clauses.end(),
                        [](const Clause& c) { return c.hard; });
  instance.planted_optimum = planting.optimum();
  return instance;
}

// Maximum clique, minimum vertex cover and minimum set cover on random graphs and set systems of up to 20
// vertices or sets.
Instance graph_covers(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(6, 20));
  const bool weighted = random.chance(1, 2);
  const auto weight = [&] { return weighted ? random.between(1, 100) : 1; };
  switch (random.below(3)) {
    case 0: {  // clique: two vertices without an edge are not both in it
      const auto density = random.between(30, 90);
      for (int u = 1; u <= n; ++u)
        for (int v = u + 1; v <= n; ++v)
          if (random.below(100) >= static_cast<std::uint64_t>(density))
            instance.clauses.push_back(hard({-u, -v}));
      for (int v = 1; v <= n; ++v) instance.clauses.push_back(soft({v}, weight()));
      break;
    }
    case 1: {  // vertex cover: every edge has an end in it
      const auto density = random.between(10, 50);
      for (int u = 1; u <= n; ++u)
        for (int v = u + 1; v <= n; ++v)
          if (random.below(100) < static_cast<std::uint64_t>(density))
            instance.clauses.push_back(hard({u, v}));
      for (int v = 1; v <= n; ++v) instance.clauses.push_back(soft({-v}, weight()));
      break;
    }
    default: {  // set cover: every element in a chosen set; sometimes an element may stay out at a price
      const int elements = static_cast<int>(random.between(5, 40));
      const bool partial = random.chance(1, 4);
      for (int e = 0; e < elements; ++e) {
        std::vector<int> sets = draw(random, all_vars(n), 1 + random.below(4));
        instance.clauses.push_back(partial && random.chance(1, 2)
                                       ? soft(std::move(sets), random.between(1, 300))
                                       : hard(std::move(sets)));
      }
      for (int s = 1; s <= n; ++s) instance.clauses.push_back(soft({-s}, weight()));
    }
  }
  return instance;
}

namespace {

// At most one of `group` true: pairwise, or with a ladder of auxiliary variables (x_i implies s_i, s_i
// implies s_{i+1} and excludes x_{i+1}); pairwise whenever the ladder's variables would pass `max_vars`.
void add_at_most_one(Instance& instance, Random& random, const std::vector<int>& group, int& next_var,
                     int max_vars) {
  const auto k = static_cast<int>(group.size());
  if (random.chance(1, 2) || next_var + k - 1 > max_vars + 1) {
    const bool as_soft = random.chance(1, 6);
    const Weight weight = static_cast<Weight>(random.between(1, 50));
    for (int i = 0; i < k; ++i)
      for (int j = i + 1; j < k; ++j) {
        std::vector<int> lits = {-group[static_cast<std::size_t>(i)], -group[static_cast<std::size_t>(j)]};
        instance.clauses.push_back(as_soft ? soft(std::move(lits), weight) : hard(std::move(lits)));
      }
    return;
  }
  const int first_aux = next_var;
  next_var += k - 1;
  for (int i = 0; i < k; ++i) {
    const int x = group[static_cast<std::size_t>(i)];
    const int s = first_aux + i, previous = first_aux + i - 1;
    if (i < k - 1) instance.clauses.push_back(hard({-x, s}));
    if (i > 0) instance.clauses.push_back(hard({-previous, -x}));
    if (i > 0 && i < k - 1) instance.clauses.push_back(hard({-previous, s}));
  }
}

}  // namespace

// Overlapping groups of which at most (or exactly) one may be true, in pairwise or ladder encodings,
// with soft preferences for members and soft clauses across groups; at most 22 variables in all.
Instance at_most_one_groups(Random& random, const GeneratorLimits&) {
  Instance instance;
  constexpr int kMaxVars = 22;
  const int pool = static_cast<int>(random.between(4, 14));
  int next_var = pool + 1;
  const int groups = static_cast<int>(random.between(1, 5));
  for (int g = 0; g < groups; ++g) {
    const std::vector<int> group = draw(random, all_vars(pool), 2 + random.below(5));
    add_at_most_one(instance, random, group, next_var, kMaxVars);
    if (random.chance(1, 2)) instance.clauses.push_back(hard(group));  // exactly one
  }
  for (int var = 1; var <= pool; ++var)
    if (random.chance(2, 3)) instance.clauses.push_back(soft({var}, random.between(1, 40)));
  const int across = static_cast<int>(random.below(static_cast<std::uint64_t>(pool)));
  for (int i = 0; i < across; ++i)
    instance.clauses.push_back(soft(distinct_clause(random, pool, 2), random.between(1, 40)));
  return instance;
}

// Hundreds to thousands of variables: random hard clauses that a hidden assignment keeps, soft clauses it
// keeps too, and cores through implication chains whose lightest clauses make the optimum.
Instance planted_at_scale(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(200, random.chance(1, 3) ? 6000 : 1500));
  Planting planting(random, n);
  const int hard_count = n * static_cast<int>(random.between(15, 40)) / 10;
  for (int i = 0; i < hard_count; ++i)
    instance.clauses.push_back(hard(planting.kept(distinct_clause(random, n, 2 + random.below(2)))));
  const int cores = static_cast<int>(random.between(1, std::min(200, n / 10)));
  const int spare_soft = n * static_cast<int>(random.between(3, 15)) / 10;
  const std::uint64_t weighting = random.below(3);  // unweighted, weights 1..1000, weights in levels
  std::vector<Weight> weights(static_cast<std::size_t>(2 * cores + spare_soft), 1);
  if (weighting == 1)
    for (Weight& w : weights) w = random.between(1, 1000);
  // Levels only where their sums stay far below 2^63 (each level outweighs the sum of all below it).
  if (weighting == 2 && weights.size() <= 3000) weights = level_weights(random, weights.size());
  std::size_t next_weight = 0;
  for (int core = 0; core < cores; ++core) {
    const std::vector<int> vars = draw(random, all_vars(n), 8);
    const std::size_t starts = 1 + random.below(2), ends = 1 + random.below(2), links = random.below(4);
    planting.add_core(instance, {vars.begin(), vars.begin() + static_cast<std::ptrdiff_t>(starts)},
                      {vars.begin() + static_cast<std::ptrdiff_t>(starts),
                       vars.begin() + static_cast<std::ptrdiff_t>(starts + links)},
                      {vars.end() - static_cast<std::ptrdiff_t>(ends), vars.end()}, weights[next_weight],
                      weights[next_weight + 1]);
    next_weight += 2;
  }
  for (; next_weight < weights.size(); ++next_weight) {
    instance.clauses.push_back(
        soft(planting.kept(distinct_clause(random, n, 1 + random.below(2))), weights[next_weight]));
  }
  // Mixed up, so that no engine meets the cores in the order they were made.
  for (std::size_t i = instance.clauses.size(); i > 1; --i)
    std::swap(instance.clauses[i - 1], instance.clauses[random.below(i)]);
  instance.planted_optimum = planting.optimum();
  return instance;
}

}  // namespace fuzz
