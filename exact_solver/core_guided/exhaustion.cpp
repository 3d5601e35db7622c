// Core exhaustion [5]: more violations of a fresh core than the one paid for may be unavoidable.
#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

// While "at most b violations" is refuted by the hard clauses alone, b+1 violations are unavoidable and each
// costs the core's weight again. Returns the number of violations proven unavoidable. Shares the time
// budget of minimisation: what it misses, the main search finds as cores on the totalizer.
int CoreGuidedSearch::exhaust_core(Totalizer& totalizer, Cost weight) {
  int forced = 1;
  if (!options_.exhaust_cores) return forced;
  while (forced < totalizer.size() && check_time_left()) {
    totalizer.extend(oracle_, forced + 1);
    const int at_most_forced = -totalizer.at_least(forced + 1);
    if (extra_solve(std::span<const int>(&at_most_forced, 1)) != SatResult::unsatisfiable) break;
    ++forced;
    ++statistics_.exhausted_violations;
    cost_ += weight;
  }
  return forced;
}

}  // namespace molvane
