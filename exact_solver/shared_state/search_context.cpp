/*
 * Chains what engines hand over so that one pointer keeps it all alive: after states a, b and c it
 * holds ((a, b), c).
 */
#include "exact_solver/shared_state/search_context.h"

#include <utility>

namespace molvane {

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
