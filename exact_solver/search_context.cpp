/*
 * Raises the search's lower bound, capped at the soft weight total, and reports only real rises,
 * with all ones as the upper bound while no model is known.
 */
#include "exact_solver/search_context.h"

#include <cassert>

namespace molvane {

void SearchContext::raise_lower_bound(Cost bound) {
  if (bound > soft_weight_total) bound = soft_weight_total;
  assert(!incumbent.has_model() || bound <= incumbent.cost());
  if (bound <= lower_bound) return;
  lower_bound = bound;
  if (on_bounds) on_bounds(lower_bound, incumbent.has_model() ? incumbent.cost() : ~Cost{0});
}

}  // namespace molvane
