#include "tests/fuzz/components_family.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/clause_making.h"
#include "tests/fuzz/structured_families.h"

namespace fuzz {

namespace {

// The most variables of an instance that the oracle enumerates.
constexpr int kEnumeratedVariables = 22;

// Soft units x1 and x2 with a hard clause against both: the lighter is paid.
Instance conflict(Random& random) {
  Instance part;
  const Weight first = random.between(1, 20), second = random.between(1, 20);
  part.clauses = {soft({1}, first), soft({2}, second), hard({-1, -2})};
  part.planted_optimum = std::min(first, second);
  return part;
}

// Hard and soft clauses over n variables, each with a literal true under one hidden assignment: optimum 0.
Instance satisfied_throughout(Random& random, int n) {
  std::vector<bool> hidden(static_cast<std::size_t>(n) + 1);
  for (int var = 1; var <= n; ++var) hidden[static_cast<std::size_t>(var)] = random.chance(1, 2);
  Instance part;
  const int m = static_cast<int>(random.between(n, 3 * n));
  for (int i = 0; i < m; ++i) {
    std::vector<int> lits = distinct_clause(random, n, static_cast<int>(random.between(1, std::min(n, 3))));
    const int var = std::abs(lits[0]);
    lits[0] = hidden[static_cast<std::size_t>(var)] ? var : -var;
    part.clauses.push_back(random.chance(1, 2) ? hard(std::move(lits))
                                               : soft(std::move(lits), random.between(1, 9)));
  }
  part.planted_optimum = 0;
  return part;
}

Instance small_part(Random& random, const GeneratorLimits& limits, const std::vector<PartMaker>& families) {
  const std::size_t pick = random.below(families.size() + 2);
  if (pick < families.size()) return families[pick](random, limits);
  if (pick == families.size()) return conflict(random);
  return satisfied_throughout(random, static_cast<int>(random.between(1, 6)));
}

// The first part large and satisfied throughout, for the split to settle; then conflicts, small satisfied
// parts and now and then a planted part with cores of its own.
Instance planted_part(Random& random, const GeneratorLimits& limits, bool first) {
  if (first) return satisfied_throughout(random, static_cast<int>(random.between(300, 3000)));
  if (random.chance(1, 5)) return planted_at_scale(random, limits);
  if (random.chance(1, 2)) return conflict(random);
  return satisfied_throughout(random, static_cast<int>(random.between(2, 60)));
}

void append_shifted(Instance& whole, const Instance& part, int offset) {
  for (Clause clause : part.clauses) {
    for (int& lit : clause.lits) lit += lit > 0 ? offset : -offset;
    whole.clauses.push_back(std::move(clause));
  }
}

}  // namespace

Instance independent_parts(Random& random, const GeneratorLimits& limits,
                           const std::vector<PartMaker>& small_families) {
  Instance instance;
  const bool at_scale = random.chance(1, 4);
  if (at_scale) instance.planted_optimum = 0;
  const int parts = static_cast<int>(random.between(2, 6));
  int offset = 0;
  for (int p = 0; p < parts; ++p) {
    const Instance part =
        at_scale ? planted_part(random, limits, p == 0) : small_part(random, limits, small_families);
    if (!at_scale && offset + part.max_var() > kEnumeratedVariables) break;
    if (at_scale) *instance.planted_optimum += *part.planted_optimum;
    append_shifted(instance, part, offset);
    offset += part.max_var();
  }
  // Mixed up, so that no part's clauses come together.
  for (std::size_t i = instance.clauses.size(); i > 1; --i)
    std::swap(instance.clauses[i - 1], instance.clauses[random.below(i)]);
  return instance;
}

}  // namespace fuzz
