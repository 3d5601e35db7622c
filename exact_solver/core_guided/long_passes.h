// Handing millions of clauses to the SAT solver takes seconds (several cache misses a clause), and a pass
// over millions of objective literals a tenth of one: such passes look at a stop request every thousand
// items. In the set-up a stop leaves the formula unfinished (run() then stops before using it).
#pragma once

#include <cstddef>

#include "exact_solver/shared_state/search_context.h"
#include "maxsat_core/stop_poll.h"

namespace molvane {

// True when a stop request has come, looked at for every thousandth `index` of a long pass.
inline bool stopping_at(const SearchContext& context, std::size_t index) {
  return index % maxsat::poll_interval::kCostlyStep == 0 && context.stopping();
}

}  // namespace molvane
