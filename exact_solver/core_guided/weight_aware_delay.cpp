// Weight-aware core extraction [6]: the objective literals that relaxing a core creates are held back until
// the next model, so that the search first collects cores that do not overlap.
#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

void CoreGuidedSearch::delay_objective_term(int lit, Cost weight) { delayed_.emplace_back(lit, weight); }

// After a model: the literals held back join the objective, and the focus too (born of cores, they are
// likely in more). False when none were held back.
bool CoreGuidedSearch::release_delayed_terms() {
  if (delayed_.empty()) return false;
  for (const auto& [lit, weight] : delayed_) {
    add_to_focus(lit);
    add_objective_term(lit, weight);
  }
  delayed_.clear();
  return true;
}

}  // namespace molvane
