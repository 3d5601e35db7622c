// Core minimisation [5]: deletion-based, each check under a conflict budget and all of them under the work
// budget of the checks (check_budget.h).
#include <chrono>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

constexpr std::size_t kMinimizeMaxCoreSize = 1000;
constexpr std::int64_t kCheckConflicts = 1000;  // per check [5]
// A check that keeps its literal ends in a model, and on a formula of millions of clauses finding one means
// deciding most of its variables: hundreds of milliseconds per check, for nothing learnt. Refutations
// within the conflict budget of a check need far fewer decisions, so a decision budget cuts only the
// useless checks.
constexpr std::int64_t kCheckDecisions = 10 * kCheckConflicts;

}  // namespace

// A literal whose check runs out of budget (or finds a model) stays in the core, and so do those left when
// the work budget is spent.
void CoreGuidedSearch::minimize_core(std::vector<int>& core) {
  if (!options_.minimize_cores || core.size() <= 1 || core.size() > kMinimizeMaxCoreSize) return;
  const std::vector<int> candidates = core;
  for (int lit : candidates) {
    if (core.size() <= 1 || context_.stopping() || !checks_.left()) return;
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

// A check, paid from the work budget, with the model it may find offered to the incumbent (checking a model
// against every clause can cost as much as the solve).
SatResult CoreGuidedSearch::extra_solve(std::span<const int> assumptions) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t work_before = oracle_.work_done();
  const SatResult result = oracle_.solve(assumptions, kCheckConflicts, kCheckDecisions);
  checks_.spend(oracle_.work_done() - work_before);
  if (result == SatResult::satisfiable) record_model();
  statistics_.extra_solve_seconds += seconds_since(start);
  return result;
}

}  // namespace molvane
