/*
 * Turns a family name and a seed into a MaxSAT instance. generate() finds the family's maker in
 * one table, starts a random stream from the seed and a hash of the name, lets the maker build the
 * clauses and then, for most families, has dress() choose the header, declared counts, layout and
 * compression. A second table describes the families for listings and for choosing them, and the
 * names in both have to agree. One Random is passed by reference through all the steps, so adding,
 * removing or reordering a draw changes the instances that existing seeds stand for.
 */
#include "tests/fuzz/generator.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

#include "tests/fuzz/clause_making.h"
#include "tests/fuzz/clique_family.h"
#include "tests/fuzz/components_family.h"
#include "tests/fuzz/outside_families.h"
#include "tests/fuzz/random.h"
#include "tests/fuzz/structured_families.h"

namespace fuzz {
namespace {

constexpr Weight kNearMax = kMaxSoftWeight;

// Variables are drawn independently, so unlike distinct_clause this can repeat a literal or hold
// both signs of a variable; three literals over two variables must do one or the other. Length 0
// gives an empty clause.
std::vector<int> random_clause(Random& random, int num_vars, int length) {
  std::vector<int> lits;
  for (int i = 0; i < length; ++i) {
    const int var = static_cast<int>(random.between(1, num_vars));
    lits.push_back(random.chance(1, 2) ? var : -var);
  }
  return lits;
}

bool has_hard(const Instance& instance) {
  return std::any_of(instance.clauses.begin(), instance.clauses.end(),
                     [](const Clause& c) { return c.hard; });
}
// Gives 0 when no clause is soft, which makes the smallest TOP that callers derive from it 1.
Weight max_soft_weight(const Instance& instance) {
  Weight largest = 0;
  for (const Clause& c : instance.clauses) {
    if (!c.hard) largest = std::max(largest, c.weight);
  }
  return largest;
}

// What a hard clause's weight is written as under `p wcnf ... TOP`: usually TOP, sometimes more, up to a
// number beyond 64 bits (still "at least TOP").
std::string hard_weight_text(Random& random, Weight top) {
  // Nine draws in twelve reach the default, whose empty text means that TOP itself is written.
  switch (random.below(12)) {
    case 0:
      // ~top is the distance from TOP to 2^64-1, so adding less than half of it cannot wrap. It is
      // not 0 either, since dress keeps TOP below 2^63 + 2^62 for soft weights up to
      // kMaxSoftWeight.
      return std::to_string(top + random.below(~top) / 2);
    case 1:
      return "18446744073709551615";
    case 2:
      return "99999999999999999999999";
    default:
      return "";
  }
}

// Picks a header the clauses allow, a declared variable count and the layout.
void dress(Instance& instance, Random& random) {
  // Only such an instance may go under `p cnf`, which has no place for weights or hard clauses. A
  // list without clauses qualifies too.
  const bool all_unit_weight = std::all_of(instance.clauses.begin(), instance.clauses.end(),
                                           [](const Clause& c) { return !c.hard && c.weight == 1; });
  const std::uint64_t pick = random.below(10);
  // The plain `p wcnf` and `p cnf` forms make every clause soft, so one hard clause leaves only
  // the modern form and the one with TOP, at even odds.
  if (has_hard(instance)) {
    instance.header = pick < 5 ? Header::modern : Header::wcnf_top;
  } else if (pick < 4) {
    instance.header = Header::modern;
  } else if (pick < 6) {
    instance.header = Header::wcnf_top;
  } else if (pick < 8 || !all_unit_weight) {
    instance.header = Header::wcnf;
  } else {
    instance.header = Header::cnf;
  }
  if (instance.header == Header::wcnf_top) {
    // TOP has to exceed every soft weight, or a soft clause would be read as hard: with a heaviest
    // weight of 9 the floor is 10. The largest soft weight, 2^63-1, gives 2^63, which still fits
    // the unsigned type.
    const Weight floor = max_soft_weight(instance) + 1;
    instance.top = random.chance(1, 2) ? floor : floor + random.below(~floor / 2 + 1);
    for (Clause& c : instance.clauses) {
      if (c.hard) c.hard_weight_text = hard_weight_text(random, instance.top);
    }
  }
  // The instance's listed_vars takes the larger of the declared and the used count, so declaring
  // too few does not shorten the expected `v` line.
  const auto used = static_cast<std::uint64_t>(instance.max_var());
  switch (random.below(8)) {
    case 0:
      instance.declared_vars = used + random.between(1, 5);  // unused variables to list
      break;
    case 1:
      instance.declared_vars = used / 2;  // fewer than used: a harmless oddity
      break;
    default:
      instance.declared_vars = used;
  }
  // One time in ten the count is 1 to 3 too high. It is taken from the clauses as they are now, so
  // code that adds clauses after dress has to set it again, as sparse does.
  instance.declared_clauses = instance.clauses.size() + (random.chance(1, 10) ? random.below(3) + 1 : 0);
  // Setting the lowest bit keeps the seed from being 0, which would mean no layout changes.
  instance.layout_seed = random.chance(1, 2) ? random.next() | 1 : 0;
  instance.gzip = random.chance(1, 6);
}

Instance tiny(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(1, 6));
  const int m = static_cast<int>(random.between(1, 12));
  for (int i = 0; i < m; ++i) {
    // An empty clause is rare here because, when it comes out hard, it alone rules out every
    // model.
    const int length = random.chance(1, 30) ? 0 : static_cast<int>(random.between(1, 4));
    std::vector<int> lits = random_clause(random, n, length);
    instance.clauses.push_back(random.chance(1, 3) ? hard(std::move(lits))
                                                   : soft(std::move(lits), random.between(1, 10)));
  }
  return instance;
}

Instance hard_heavy(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(3, 14));
  // Between 3 and 5.99 hard clauses per variable: n = 10 with a draw of 150 gives 45. Large random
  // three-literal formulas turn from mostly satisfiable to mostly unsatisfiable near 4.27, so the
  // range lies on both sides, and the two-literal clauses tighten it further.
  const int hard_count = static_cast<int>(n * (3.0 + static_cast<double>(random.below(300)) / 100.0));
  for (int i = 0; i < hard_count; ++i) {
    instance.clauses.push_back(hard(distinct_clause(random, n, random.chance(1, 4) ? 2 : 3)));
  }
  const int soft_count = static_cast<int>(random.between(1, n));
  for (int i = 0; i < soft_count; ++i) {
    instance.clauses.push_back(
        soft(distinct_clause(random, n, static_cast<int>(random.between(1, 2))), random.between(1, 100)));
  }
  return instance;
}

// Every sign pattern over one or two variables, in random places: the hard clauses then have no model,
// whatever the degenerate clauses around them are.
void add_all_sign_patterns(Instance& instance, Random& random, int num_vars) {
  const int a = static_cast<int>(random.between(1, num_vars));
  const int b = static_cast<int>(random.between(1, num_vars));
  std::vector<std::vector<int>> patterns = {{a}, {-a}};
  // Each assignment falsifies exactly one of the four: with a = 1 and b = 2, setting 1 true and 2
  // false breaks {-1, 2}. When both draws give the same variable, the two opposite units do the
  // same job.
  if (a != b) patterns = {{a, b}, {a, -b}, {-a, b}, {-a, -b}};
  for (auto& lits : patterns) {
    // The bound is one more than the size so that the end is a possible place, and so that an
    // instance without clauses works.
    const auto at = random.below(instance.clauses.size() + 1);
    instance.clauses.insert(instance.clauses.begin() + static_cast<std::ptrdiff_t>(at),
                            hard(std::move(lits)));
  }
}

// Empty, tautological, repeated and duplicated clauses, zero weights.
Instance degenerate(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(1, 8));
  // May be 0, which leaves an instance without clauses unless sign patterns are added at the end.
  const int m = static_cast<int>(random.below(16));
  const bool hard_allowed = random.chance(2, 3);
  const bool empty_hard_allowed = random.chance(1, 8);
  for (int i = 0; i < m; ++i) {
    const bool is_hard = hard_allowed && random.chance(1, 3);
    std::vector<int> lits = random_clause(random, n, static_cast<int>(random.between(1, 3)));
    switch (random.below(8)) {
      case 0:  // empty
        // An empty hard clause settles the whole instance, so only one instance in eight may have
        // them; elsewhere the hard clause keeps its literals. Empty soft clauses are always
        // allowed and simply cost their weight.
        if (!is_hard || empty_hard_allowed) lits.clear();
        break;
      case 1:  // tautology
        // The clause has at least one literal at this point, so there is one to negate.
        lits.push_back(-lits[random.below(lits.size())]);
        break;
      case 2:  // a literal written twice
        lits.push_back(lits[random.below(lits.size())]);
        break;
      case 3:  // a copy of an earlier clause
        if (!instance.clauses.empty()) {
          // The copy keeps the earlier clause's weight and hardness, and the continue drops the
          // literals just drawn. With no earlier clause to copy, the new one is added unchanged.
          instance.clauses.push_back(instance.clauses[random.below(instance.clauses.size())]);
          continue;
        }
        break;
      default:
        break;
    }
    const Weight weight = random.chance(1, 6) ? 0 : random.between(1, 20);
    instance.clauses.push_back(is_hard ? hard(std::move(lits)) : soft(std::move(lits), weight));
  }
  if (hard_allowed && random.chance(1, 3)) add_all_sign_patterns(instance, random, n);
  return instance;
}

// No case goes above 2^63-1, the largest soft weight allowed: the third one ends at about twice
// 2^62, still below it.
Weight big_weight(Random& random) {
  switch (random.below(4)) {
    case 0:
      return kNearMax;
    case 1:
      return kNearMax - random.below(1000);
    case 2:
      return kNearMax / 2 + random.below(kNearMax / 2);
    default:
      return random.between(1, INT64_MAX);
  }
}

// Weights near 2^63-1, all different: their sums need more than 64 bits.
Instance big_weights(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(2, 12));
  // Two weights of 2^63-1 add up to 2^64-2, which just fits in 64 unsigned bits; it takes a third
  // to go beyond, hence at least three clauses.
  const int m = static_cast<int>(random.between(3, 25));
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = distinct_clause(random, n, static_cast<int>(random.between(1, 3)));
    instance.clauses.push_back(random.chance(1, 5) ? hard(std::move(lits))
                                                   : soft(std::move(lits), big_weight(random)));
  }
  return instance;
}

// Few variables with indices up to ~10^7; classic ones sometimes declare up to 2147483646 variables.
Instance sparse(Random& random, const GeneratorLimits& limits) {
  Instance instance;
  const int k = static_cast<int>(random.between(1, 10));
  std::vector<int> vars;
  for (int i = 0; i < k; ++i) {
    // A quarter of the indices are small, a quarter are among the three just below or at the limit
    // and half lie anywhere. The same index may come up twice, so k is only an upper bound on the
    // variables used.
    switch (random.below(4)) {
      case 0:
        vars.push_back(static_cast<int>(random.between(1, 10)));
        break;
      case 1:
        vars.push_back(limits.max_index - static_cast<int>(random.below(3)));
        break;
      default:
        vars.push_back(static_cast<int>(random.between(1, limits.max_index)));
    }
  }
  const int m = static_cast<int>(random.between(1, 15));
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits;
    const int length = static_cast<int>(random.between(1, 3));
    for (int j = 0; j < length; ++j) {
      const int var = vars[random.below(vars.size())];
      lits.push_back(random.chance(1, 2) ? var : -var);
    }
    instance.clauses.push_back(random.chance(1, 4) ? hard(std::move(lits))
                                                   : soft(std::move(lits), random.between(1, 1000)));
  }
  // Dressing happens here and not in generate because the steps below depend on the header and
  // replace the declared counts.
  dress(instance, random);
  if (instance.classic() && random.chance(1, 3)) {
    // Starting the range at the largest used index keeps the declared count from falling below
    // what the clauses need.
    instance.declared_vars =
        random.chance(1, 2) ? 2147483646 : random.between(instance.max_var(), 2147483646);
  }
  if (instance.listed_vars() > limits.max_listed_vars) {
    // Too many to list: the hard clauses contradict each other, so the answer has no `v` line.
    const int var = vars[random.below(vars.size())];
    instance.clauses.push_back(hard({var}));
    instance.clauses.push_back(hard({-var}));
    // The two forms excluded here were chosen because no clause was hard, and they cannot express
    // the pair just added. Moving to the form with TOP needs a TOP above the soft weights: a
    // heaviest weight of 7 gives 8.
    if (instance.header != Header::wcnf_top && instance.header != Header::modern) {
      instance.header = Header::wcnf_top;
      instance.top = max_soft_weight(instance) + 1;
    }
    // dress counted before the two units were added; this also removes any excess it had put in.
    instance.declared_clauses = instance.clauses.size();
  }
  return instance;
}

// 15-20 variables, 100-300 soft three-literal clauses, distinct weights around 10^14: either all close
// (heaviest/lightest under 1000) or spread far (some light ones), which decides the engine.
Instance dense(Random& random, const GeneratorLimits&) {
  Instance instance;
  const int n = static_cast<int>(random.between(15, 20));
  const int m = static_cast<int>(random.between(100, 300));
  const bool wide_spread = random.chance(1, 2);
  constexpr Weight kBase = 100'000'000'000'000;
  for (int i = 0; i < m; ++i) {
    Weight weight = kBase + random.below(kBase / 10);
    // The ordinary weights run from 10^14 to just under 1.1 * 10^14, a ratio below 1.1. One light
    // weight of at most 10^11 lifts the ratio to 1000 or more.
    if (wide_spread && random.chance(1, 4)) weight = random.between(1, 100'000'000'000);
    instance.clauses.push_back(soft(distinct_clause(random, n, 3), weight));
  }
  if (random.chance(1, 4)) {
    const int hard_count = static_cast<int>(random.between(1, n / 2));
    for (int i = 0; i < hard_count; ++i) instance.clauses.push_back(hard(distinct_clause(random, n, 2)));
  }
  return instance;
}

// The general case: weighted partial instances of up to 20 variables.
Instance weighted(Random& random, const GeneratorLimits&) {
  Instance instance;
  // No optimum is planted, so the reference has to come from enumeration; 20 variables mean 2^20,
  // about a million, assignments.
  const int n = static_cast<int>(random.between(5, 20));
  const int m = static_cast<int>(random.between(10, 80));
  const Weight max_weight = random.chance(1, 2) ? 1000 : 1'000'000'000;
  // A quarter of the instances have soft clauses only, which leaves dress free to use the header
  // without TOP.
  const bool partial = random.chance(3, 4);
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = distinct_clause(random, n, static_cast<int>(random.between(1, 4)));
    instance.clauses.push_back(
        partial && random.chance(1, 4)
            ? hard(std::move(lits))
            : soft(std::move(lits), random.between(1, static_cast<std::int64_t>(max_weight))));
  }
  return instance;
}

// Scattered indices, then often a declared count far above them: most of the variables a `v` line lists
// occur in no clause.
Instance dressed_with_unused_vars(Random& random, const GeneratorLimits& limits) {
  Instance instance = unused_vars(random, limits);
  dress(instance, random);
  const auto used = static_cast<std::uint64_t>(instance.max_var());
  // The modern form has no p line to declare anything in. The comparison with the limit also keeps
  // the subtraction below from wrapping or giving an empty range.
  if (instance.classic() && random.chance(1, 2) && limits.max_listed_vars > used) {
    // Stays within the limit: with 40 used and a limit of 100, the draw is below 60 and the count
    // falls between 41 and 100.
    instance.declared_vars =
        used + 1 + random.below(std::min<std::uint64_t>(limits.max_listed_vars - used, 50'000));
  }
  return instance;
}

// Families that pick their own header and declared counts.
bool dresses_itself(const std::string& family) { return family == "sparse" || family == "unused-vars"; }

// FNV-1a: the same on every platform, unlike std::hash.
std::uint64_t name_hash(const std::string& name) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  // The multiplication is meant to wrap modulo 2^64, and reading bytes as unsigned char gives the
  // same result whether or not plain char is signed.
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ULL;
  return hash;
}

using Maker = std::function<Instance(Random&, const GeneratorLimits&)>;

// Each key is also hashed into the random stream, so renaming a family changes all its instances.
// A name entered here but not in families() can be asked for directly, yet is missing from 'all',
// 'quick' and the printed list.
const std::map<std::string, Maker>& makers() {
  static const std::map<std::string, Maker> table = {
      {"tiny", tiny},
      {"hard-heavy", hard_heavy},
      {"degenerate", degenerate},
      {"big-weights", big_weights},
      {"sparse", sparse},
      {"dense", dense},
      {"weighted", weighted},
      {"layered-levels", layered_levels},
      {"graph-covers", graph_covers},
      {"at-most-one", at_most_one_groups},
      {"planted-scale", planted_at_scale},
      {"weighted-cliques", weighted_cliques},
      {"components",
       [](Random& random, const GeneratorLimits& limits) {
         // The wrapper supplies the third argument that Maker has no room for. These three makers
         // use at most 6, 8 and 12 variables, so even the largest fits in the 22 that the
         // enumerated parts may use together.
         return independent_parts(random, limits, {tiny, degenerate, big_weights});
       }},
      {"wide-random", wide_random},
      {"spread-weights", spread_weights},
      {"common-part", common_part},
      {"lex-layers", lexicographic_layers},
      {"hard-only", hard_only},
      {"unused-vars", dressed_with_unused_vars},
  };
  return table;
}

}  // namespace

// The order here is the order in which 'all' runs the families and in which they are printed. The
// list is built once and never changed, which keeps the pointers from find_family valid.
const std::vector<Family>& families() {
  static const std::vector<Family> list = {
      {"tiny", "1-6 variables, up to 12 random clauses", false, false},
      {"hard-heavy", "many three-literal hard clauses, often unsatisfiable", false, false},
      {"degenerate", "empty, tautological, repeated and duplicated clauses, zero weights", false, false},
      {"big-weights", "weights near 2^63-1, all different, sums beyond 64 bits", false, false},
      {"sparse", "few variables with indices up to ~10^7, p lines declaring up to 2147483646", true, false},
      {"dense", "15-20 variables, 100-300 soft 3-literal clauses, weights ~10^14", false, false},
      {"weighted", "weighted partial, up to 20 variables and 80 clauses", false, false},
      {"layered-levels",
       "12-42 variables in layers, ~3 hard clauses per variable, weights in levels, planted", false, false},
      {"graph-covers", "maximum clique, minimum vertex and set cover, up to 20 vertices or sets", false,
       false},
      {"at-most-one", "overlapping at-most-one and exactly-one groups, pairwise and ladder encodings", false,
       false},
      {"planted-scale", "200-6000 variables, implication-chain cores, planted optimum", false, false},
      {"weighted-cliques", "independent-set problems of 12-48 vertices, clique or cover encoding, planted",
       false, false},
      {"components", "independent parts side by side, some satisfied throughout", false, false},
      {"wide-random", "random clauses of 1-6 literals, tautologies and repeated literals, none to half hard",
       false, false},
      {"spread-weights", "weights of every size from 1 to 2^63-1", false, false},
      {"common-part", "weights B + r (B ~ 10^16, r < 10^4), no hard clauses, a third tautological", false,
       true},
      {"lex-layers", "weights in 2-5 layers, each above the sum of all lighter ones", false, false},
      {"hard-only", "hard clauses of 1-6 literals only: cost 0 or no model", false, false},
      {"unused-vars", "at most 16 variables used at scattered indices, declared counts far above", false,
       false},
  };
  return list;
}

// Asks the maker table, not the descriptions, so a name accepted here is one that generate can
// build.
bool is_family(const std::string& name) { return makers().count(name) > 0; }

// Returns a pointer into the static list, which the caller must not free, or nullptr for an
// unknown name.
const Family* find_family(const std::string& name) {
  for (const Family& family : families()) {
    if (family.name == name) return &family;
  }
  return nullptr;
}

Instance generate(const std::string& family, std::uint64_t seed, const GeneratorLimits& limits) {
  const auto maker = makers().find(family);
  if (maker == makers().end()) throw std::invalid_argument("unknown family " + family);
  // Mixing in the name gives each family its own stream, so seed 1 does not start tiny and dense
  // on the same draws.
  Random random(mix_seed(seed, name_hash(family)));
  Instance instance = maker->second(random, limits);
  // Runs after the maker and on the same stream, because the header and TOP depend on the finished
  // clauses.
  if (!dresses_itself(family)) dress(instance, random);
  return instance;
}

}  // namespace fuzz
