// Solution-improving search [7], for instances whose soft clauses all weigh the same: one cardinality
// constraint over all violations asks for a model cheaper than the incumbent. Some instances (few soft
// clauses, a hard refutation at the end) are proved much faster this way than by cores, others not at all,
// so the two take turns: each core search gets a conflict budget, and when it runs out, this search gets
// twice that budget; then the budgets double. The cores go first because the counter profits from what
// they taught the SAT solver (measurements: bench/pipeline/report/tuning-notes.md).
#include <algorithm>
#include <cstdint>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

bool CoreGuidedSearch::linear_search_applies() const {
  if (!unit_weight_ || !context_.incumbent.has_model()) return false;
  const int allowed = violations_allowed_below_incumbent();
  return allowed >= 0 && static_cast<std::size_t>(allowed) < violations_.size() &&
         counter_fits(violations_.size(), allowed + 1);
}

// How many soft clauses a model cheaper than the incumbent may violate: -1 when no model can be cheaper,
// and capped where it stops mattering (no instance has that many soft clauses).
int CoreGuidedSearch::violations_allowed_below_incumbent() const {
  const Cost payable = context_.incumbent.cost() - constant_cost_;  // the incumbent pays the constant too
  const Cost violations_at_incumbent = (payable + *unit_weight_ - 1) / *unit_weight_;
  const Cost cap = Cost{INT32_MAX};
  return static_cast<int>(violations_at_incumbent > cap ? cap : violations_at_incumbent) - 1;
}

// Capped where the SAT solver's limit is (SatOracle clamps budgets to it): solves that end at once, as while
// the helper beside has refuted its bound, would otherwise double it past any integer.
void CoreGuidedSearch::double_conflict_budget() {
  conflict_budget_ = std::min<std::int64_t>(2 * conflict_budget_, INT32_MAX);
}

// Runs until the budget is spent (nothing returned), or the incumbent is proved optimal.
std::optional<EngineResult> CoreGuidedSearch::improve_solution() {
  while (linear_search_applies() && !context_.stopping()) {
    const int allowed = violations_allowed_below_incumbent();
    if (!counter_)
      counter_ = std::make_unique<Totalizer>(oracle_, violations_, allowed + 1);
    else
      counter_->extend(oracle_, allowed + 1);
    const int at_most_allowed = -counter_->at_least(allowed + 1);
    ++statistics_.improving_solves;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t work_before = oracle_.work_done();
    const SatResult result = oracle_.solve(std::span<const int>(&at_most_allowed, 1), 2 * conflict_budget_);
    statistics_.improving_seconds += seconds_since(start);
    statistics_.improving_work += oracle_.work_done() - work_before;
    switch (result) {
      case SatResult::satisfiable:
        if (!context_.incumbent.offer(oracle_.model(instance_.num_vars)))
          return context_.incumbent.check_cut_short()
                     ? EngineResult::interrupted
                     : inconsistency("a model under the violation bound is no cheaper than the incumbent");
        oracle_.prefer(context_.incumbent.model());
        assert(bound_below_incumbent());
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
