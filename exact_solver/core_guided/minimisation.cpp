// Core minimisation [5]: deletion-based, each check under a conflict budget and all of them under the work
// budget of the checks (check_budget.cpp).
#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

constexpr std::size_t kMinimizeMaxCoreSize = 1000;

}  // namespace

// A literal whose check runs out of budget (or finds a model) stays in the core, and so do those left when
// the work budget is spent.
void CoreGuidedSearch::minimize_core(std::vector<int>& core) {
  if (!options_.minimize_cores || core.size() <= 1 || core.size() > kMinimizeMaxCoreSize) return;
  const std::vector<int> candidates = core;
  for (int lit : candidates) {
    if (core.size() <= 1 || !check_work_left()) return;
    std::vector<int> without;
    for (int other : core)
      if (other != lit) without.push_back(other);
    if (without.size() == core.size()) continue;  // already dropped with an earlier core
    if (extra_solve(without) != SatResult::unsatisfiable) continue;
    std::vector<int> smaller = oracle_.core(without);
    if (smaller.empty()) continue;
    statistics_.minimized_literals += core.size() - smaller.size();
    core = std::move(smaller);
  }
}

}  // namespace molvane
