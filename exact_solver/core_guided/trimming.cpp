// Core trimming [5]: solving again under the core alone often yields a smaller one.
#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

constexpr int kTrimRounds = 5;  // [5]: re-solving on the core rarely helps more often

}  // namespace

// It is cheap (the solve ends in a conflict among the core's literals) and left out of the time budget of
// the checks. Cores CaDiCaL gives are seldom shrunk by it, but what the SAT solver learns in the solve
// speeds up the later ones.
void CoreGuidedSearch::trim_core(std::vector<int>& core) {
  if (!options_.trim_cores) return;
  for (int round = 0; round < kTrimRounds && core.size() > 1; ++round) {
    if (oracle_.solve(core) != SatResult::unsatisfiable) return;
    std::vector<int> smaller = oracle_.core(core);
    if (smaller.empty() || smaller.size() == core.size()) return;
    statistics_.trimmed_literals += core.size() - smaller.size();
    core = std::move(smaller);
  }
}

}  // namespace molvane
