// Solution-improving search [7], for instances whose soft clauses all weigh the same: one cardinality
// constraint over all violations asks for a model cheaper than the incumbent. Some instances (few soft
// clauses, a hard refutation at the end) are proved much faster this way than by cores, others not at all,
// so the two take turns: each core search gets a conflict budget, and when it runs out, this search gets
// twice that budget; then the budgets double. The cores go first because the counter profits from what
// they taught the SAT solver (measurements: bench/pipeline/report/tuning-notes.md).
#include <algorithm>
#include <cstdint>
#include <string>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

bool CoreGuidedSearch::linear_search_applies() const {
  if (!violations_.unit_weight || !context_.incumbent.has_model()) return false;
  const int allowed = violations_allowed_below_incumbent();
  return allowed >= 0 && static_cast<std::size_t>(allowed) < violations_.literals.size() &&
         counter_fits(violations_.literals.size(), allowed + 1);
}

// How many soft clauses a model cheaper than the incumbent may violate: -1 when no model can be cheaper,
// and capped where it stops mattering (no instance has that many soft clauses).
int CoreGuidedSearch::violations_allowed_below_incumbent() const {
  const Cost payable = context_.incumbent.cost() - constant_cost_;  // the incumbent pays the constant too
  const Cost violations_at_incumbent = (payable + *violations_.unit_weight - 1) / *violations_.unit_weight;
  const Cost cap = Cost{INT32_MAX};
  return static_cast<int>(violations_at_incumbent > cap ? cap : violations_at_incumbent) - 1;
}

// Capped where the SAT solver's limit is (SatOracle clamps budgets to it): solves that end at once, as while
// the helper beside has refuted its bound, would otherwise double it past any integer.
void CoreGuidedSearch::double_conflict_budget() {
  conflict_budget_ = std::min<std::int64_t>(2 * conflict_budget_, INT32_MAX);
}

// A solve that asks for a cheaper model than the incumbent, on twice the cores' conflict budget; its time
// and work are counted apart from the cores'.
SatResult CoreGuidedSearch::improving_solve(std::span<const int> assumptions) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t work_before = oracle_.work_done();
  const SatResult result = oracle_.solve(assumptions, 2 * conflict_budget_);
  statistics_.improving_seconds += seconds_since(start);
  statistics_.improving_work += oracle_.work_done() - work_before;
  return result;
}

// The model such a solve found becomes the incumbent; one that is no cheaper breaks the search's own
// bookkeeping (`what` says which solve found it), unless the check was cut short by a stop.
std::optional<EngineResult> CoreGuidedSearch::take_improving_model(const char* what) {
  if (!context_.incumbent.offer(oracle_.model(instance_.num_vars)))
    return context_.incumbent.check_cut_short()
               ? EngineResult::interrupted
               : inconsistency(
                     (std::string("a model ") + what + " is no cheaper than the incumbent").c_str());
  assert(bound_below_incumbent());
  return std::nullopt;
}

// Runs until the budget is spent (nothing returned), or the incumbent is proved optimal.
std::optional<EngineResult> CoreGuidedSearch::improve_solution() {
  while (linear_search_applies() && !context_.stopping()) {
    if (!violations_.counter) violations_.counter = std::make_unique<ViolationCounter>(violations_.literals);
    const int at_most_allowed = violations_.counter->at_most(oracle_, violations_allowed_below_incumbent());
    ++statistics_.improving_solves;
    switch (improving_solve(std::span<const int>(&at_most_allowed, 1))) {
      case SatResult::satisfiable:
        if (const std::optional<EngineResult> end = take_improving_model("under the violation bound"))
          return end;
        oracle_.prefer(context_.incumbent.model());
        break;
      case SatResult::unsatisfiable:
        cost_ = context_.incumbent.cost();
        proved_optimal();
        return EngineResult::optimum_proved;
      case SatResult::unknown:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace molvane
