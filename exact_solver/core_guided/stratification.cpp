// Weight levels [4, 5]: the search first assumes only the heaviest objective literals, so that its early
// cores are heavy ones, and lowers the level each time the assumed literals have a model.
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "exact_solver/core_guided/assumptions.h"

namespace molvane {

namespace {

// The level goes down past weights that only few literals carry, so that instances with many distinct
// weights do not need a level (and a model) per weight: the diversity rule of [5].
constexpr double kLiteralsPerWeight = 1.25;

// The weights of the objective literals lighter than `level`, heaviest first, each with the number of
// literals that carry it. Counted in a tree straight from the literals while there are few distinct weights
// (millions of soft clauses usually have a few hundred): copying millions of weights first made this pass,
// run before the first solve, take long enough to keep a stop request waiting. Sorted otherwise.
// A pass stopped by `stopping_at` counts only the literals before it.
std::vector<std::pair<Cost, std::size_t>> weight_counts_below(
    const std::vector<int>& objective, const LiteralWeights& wght, Cost level,
    const std::function<bool(std::size_t)>& stopping_at) {
  constexpr std::size_t kMaxCounted = 4096;
  const auto under_level = [&](int lit) {
    const Cost weight = wght.at(lit);
    return weight > 0 && weight < level ? weight : Cost{0};
  };
  std::map<Cost, std::size_t, std::greater<>> counted;
  for (std::size_t i = 0; i < objective.size() && !stopping_at(i); ++i) {
    if (const Cost weight = under_level(objective[i])) ++counted[weight];
    if (counted.size() > kMaxCounted) break;
  }
  if (counted.size() <= kMaxCounted) return {counted.begin(), counted.end()};
  std::vector<Cost> sorted;
  for (std::size_t i = 0; i < objective.size() && !stopping_at(i); ++i)
    if (const Cost weight = under_level(objective[i])) sorted.push_back(weight);
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  std::vector<std::pair<Cost, std::size_t>> counts;
  for (const Cost weight : sorted) {
    if (counts.empty() || counts.back().first != weight) counts.emplace_back(weight, 0);
    ++counts.back().second;
  }
  return counts;
}

// Under weights with a dominant common part (common_weight_part.h) the first level takes them all, and
// what the cores leave are residues, nearly all distinct: the diversity rule would assume them all at
// once, and each core would then pay the difference of two residues. Halving levels make the early cores
// pay the heavy residues.
Cost halving_level(const std::vector<std::pair<Cost, std::size_t>>& counts) {
  Cost level = counts.front().first;
  for (const auto& [weight, literals] : counts) {
    if (2 * weight < counts.front().first) break;
    level = weight;
  }
  return level;
}

}  // namespace

// The next level under `level`: 0 when no objective literal is lighter.
Cost SearchAssumptions::next_level_below(Cost level) const {
  const std::vector<std::pair<Cost, std::size_t>> counts =
      weight_counts_below(objective_, weights_, level, [this](std::size_t i) { return stopping_at(i); });
  if (counts.empty()) return 0;
  if (halving_levels_) return halving_level(counts);
  std::size_t literals = 0;  // the literals at the chosen level or above
  for (std::size_t distinct = 1; distinct <= counts.size(); ++distinct) {
    literals += counts[distinct - 1].second;
    const bool diverse = static_cast<double>(literals) / static_cast<double>(distinct) < kLiteralsPerWeight;
    if (distinct == counts.size() || !diverse) return counts[distinct - 1].first;
  }
  return 0;
}

}  // namespace molvane
