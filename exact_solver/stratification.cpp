// Weight levels [4, 5]: the search first assumes only the heaviest objective literals, so that its early
// cores are heavy ones, and lowers the level each time the assumed literals have a model. Hardening [4]
// turns literals too heavy to be false in any cheaper model into clauses.
#include <algorithm>

#include "core_guided_search.h"

namespace molvane {

namespace {

// The level goes down past weights that only few literals carry, so that instances with many distinct
// weights do not need a level (and a model) per weight: the diversity rule of [5].
constexpr double kLiteralsPerWeight = 1.25;

}  // namespace

// The next level under `level`: 0 when no objective literal is lighter.
Cost CoreGuidedSearch::next_level_below(Cost level) const {
  std::vector<Cost> weights;
  for (int lit : objective_) {
    const Cost weight = wght_.at(lit);
    if (weight > 0 && weight < level) weights.push_back(weight);
  }
  if (weights.empty()) return 0;
  std::sort(weights.begin(), weights.end(), std::greater<>());
  std::size_t distinct = 1;
  std::size_t end = 1;  // weights[0..end) are at the chosen level or above
  for (;;) {
    while (end < weights.size() && weights[end] == weights[end - 1]) ++end;
    const bool diverse = static_cast<double>(end) / static_cast<double>(distinct) < kLiteralsPerWeight;
    if (end == weights.size() || !diverse) return weights[end - 1];
    ++distinct;
    ++end;
  }
}

// The assumed literals have a model: goes to the next level. Returns false when there is none, i.e. every
// objective literal was assumed.
bool CoreGuidedSearch::finish_level() {
  const Cost next = next_level_below(level_);
  if (next == 0) return false;
  level_ = next;
  return true;
}

// With an incumbent of cost U and the lower bound L, a model cheaper than U pays less than U - L for its
// false objective literals, so no literal that heavy can be false in it.
void CoreGuidedSearch::harden() {
  if (!context_.incumbent.has_model() || cost_ >= context_.incumbent.cost()) return;
  const Cost gap = context_.incumbent.cost() - cost_;
  std::vector<int> kept;
  for (int lit : objective_) {
    Cost& weight = wght_.at(lit);
    if (weight >= gap) {
      oracle_.add_unit(lit);
      conditional_ = true;
      weight = 0;
    }
    if (weight > 0)
      kept.push_back(lit);
    else
      wght_.erase(lit);
  }
  objective_ = std::move(kept);
}

}  // namespace molvane
