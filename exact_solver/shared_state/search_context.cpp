#include "exact_solver/shared_state/search_context.h"

#include <cassert>
#include <utility>

namespace molvane {

void SearchContext::raise_lower_bound(Cost bound) {
  if (bound > soft_weight_total) bound = soft_weight_total;
  assert(!incumbent.has_model() || bound <= incumbent.cost());
  if (bound <= lower_bound) return;
  lower_bound = bound;
  if (on_bounds) on_bounds(lower_bound, incumbent.has_model() ? incumbent.cost() : ~Cost{0});
}

void SearchContext::hand_over(std::shared_ptr<void> state) {
  if (!state) return;
  if (!engine_state) {
    engine_state = std::move(state);
    return;
  }
  using Both = std::pair<std::shared_ptr<void>, std::shared_ptr<void>>;
  engine_state = std::make_shared<Both>(std::move(engine_state), std::move(state));
}

}  // namespace molvane
