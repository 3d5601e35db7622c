#include "tests/fuzz/clique_family.h"

#include <vector>

#include "tests/fuzz/clause_making.h"

namespace fuzz {

namespace {

// The heaviest set of pairwise non-conflicting vertices among those still `open`, by taking the first open
// vertex or not: exact, and quick enough on the graphs below (sparser graphs are kept smaller).
Cost heaviest_independent_set(const std::vector<std::vector<char>>& conflict,
                              const std::vector<Weight>& weight, std::vector<char>& open, std::size_t from) {
  while (from < open.size() && !open[from]) ++from;
  if (from == open.size()) return 0;
  open[from] = 0;
  const Cost without = heaviest_independent_set(conflict, weight, open, from + 1);
  std::vector<std::size_t> closed;
  for (std::size_t u = from + 1; u < open.size(); ++u)
    if (open[u] && conflict[from][u]) {
      open[u] = 0;
      closed.push_back(u);
    }
  const Cost with = weight[from] + heaviest_independent_set(conflict, weight, open, from + 1);
  for (std::size_t u : closed) open[u] = 1;
  open[from] = 1;
  return with > without ? with : without;
}

Weight vertex_weight(Random& random, int kind) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      return static_cast<Weight>(random.between(1, 1000));
    default:
      return kMaxSoftWeight - random.below(1000);  // sums beyond 64 bits
  }
}

}  // namespace

Instance weighted_cliques(Random& random, const GeneratorLimits&) {
  const auto density =
      static_cast<std::uint64_t>(random.between(20, 95));  // percent of the pairs in conflict
  const int n = static_cast<int>(random.between(12, density >= 40 ? 48 : 32));
  const int weight_kind = static_cast<int>(random.below(3));
  const auto encoding = random.below(3);  // clique, vertex cover, or each vertex either way
  const auto size = static_cast<std::size_t>(n);
  std::vector<int> chosen(size);  // the literal that puts vertex i in
  for (std::size_t i = 0; i < size; ++i) {
    const int var = static_cast<int>(i) + 1;
    chosen[i] = encoding == 0 ? var : encoding == 1 ? -var : random.chance(1, 2) ? var : -var;
  }
  Instance instance;
  std::vector<std::vector<char>> conflict(size, std::vector<char>(size, 0));
  for (std::size_t a = 0; a < size; ++a)
    for (std::size_t b = a + 1; b < size; ++b)
      if (random.below(100) < density) {
        conflict[a][b] = conflict[b][a] = 1;
        instance.clauses.push_back(hard({-chosen[a], -chosen[b]}));
      }
  std::vector<Weight> weight(size, 0);
  std::vector<char> open(size, 1);
  Cost total = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Now and then a vertex's weight in two clauses, or a vertex kept out by a hard unit.
    const int copies = random.chance(1, 10) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      const Weight w = vertex_weight(random, weight_kind);
      instance.clauses.push_back(soft({chosen[i]}, w));
      weight[i] += w;  // at most two copies: below 2^64
      total += w;
    }
    if (random.chance(1, 15)) {
      instance.clauses.push_back(hard({-chosen[i]}));
      open[i] = 0;
    }
  }
  instance.planted_optimum = total - heaviest_independent_set(conflict, weight, open, 0);
  return instance;
}

}  // namespace fuzz
