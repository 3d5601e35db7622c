// Hardening [4]: with an incumbent of cost U and the lower bound L, a model cheaper than U pays less than
// U - L for its false objective literals, so no literal that heavy can be false in it: it becomes a unit
// clause. The clauses then hold only for models cheaper than the incumbent (conditional_).
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

void CoreGuidedSearch::harden() {
  if (!context_.incumbent.has_model() || cost_ >= context_.incumbent.cost()) return;
  const Cost gap = context_.incumbent.cost() - cost_;
  // Nothing weighs that much: a pass over millions of literals after every core is saved.
  if (objective_.heaviest < gap) return;
  objective_.heaviest = 0;
  std::vector<int> kept;
  for (std::size_t i = 0; i < objective_.literals.size(); ++i) {
    const int lit = objective_.literals[i];
    if (stopping_at(i)) {
      // The rest stays as it is, and so may still be heavy enough to harden.
      kept.insert(kept.end(), objective_.literals.begin() + static_cast<std::ptrdiff_t>(i),
                  objective_.literals.end());
      objective_.heaviest = ~Cost{0};
      break;
    }
    Cost weight = objective_.weights.at(lit);
    if (weight >= gap) {
      harden_literal(lit);
      weight = 0;
      objective_.weights.set(lit, 0);
    }
    if (weight > 0) {
      kept.push_back(lit);
      objective_.heaviest = std::max(objective_.heaviest, weight);
    } else {
      objective_.weights.erase(lit);
    }
  }
  objective_.literals = std::move(kept);
}

// Requires: a model falsifying `lit` costs at least the incumbent (cost_ plus its weight).
void CoreGuidedSearch::harden_literal(int lit) {
  assert(context_.incumbent.has_model() && cost_ < context_.incumbent.cost() &&
         objective_.weights.at(lit) >= context_.incumbent.cost() - cost_);
  oracle_.add_unit(lit);
  ++statistics_.hardened_literals;
  conditional_ = true;
}

}  // namespace molvane
