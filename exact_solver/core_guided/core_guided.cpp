// The core-guided main loop: solve under the assumptions of the current weight level; a core raises the
// lower bound and is relaxed, a model lowers the upper bound and moves the search to the next level.
#include <algorithm>
#include <chrono>
#include <memory>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

EngineResult solve_core_guided(SearchContext& context) {
  return solve_core_guided(context, context.options.core_guided);
}

EngineResult solve_core_guided(SearchContext& context, const CoreGuidedOptions& options) {
  maxsat::enter_phase("core-guided: loading the SAT solver");
  auto search = std::make_shared<CoreGuidedSearch>(context, options, std::move(context.hard_clauses));
  maxsat::enter_phase("core-guided search");
  const EngineResult result = search->run();
  context.statistics = search->statistics().text();
  context.hand_over(std::move(search));
  return result;
}

EngineResult CoreGuidedSearch::run() {
  if (context_.stopping()) return EngineResult::interrupted;  // the formula may be unfinished
  // The helper reads the instance and publishes into beside_.running: it ends before run() does, however
  // run() ends, and its SAT solver is kept (with the rest of the search, see solve_core_guided) for later.
  struct StopsBeside {
    CoreGuidedSearch& search;
    ~StopsBeside() { search.stop_linear_search_beside(); }
  } const stops_beside{*this};
  start_linear_search_beside();
  return search();
}

// Solve under the assumptions; on a core, pay for it and relax it; on a model, finish the level; on a
// solve out of budget, let the turns improve the incumbent.
EngineResult CoreGuidedSearch::search() {
  if (!begin_search()) return EngineResult::interrupted;
  while (!context_.stopping()) {
    if (const std::optional<EngineResult> end = between_solves()) return *end;
    const std::vector<int>& assumed = assumptions_.next();
    if (context_.stopping()) return EngineResult::interrupted;  // the assumptions may be unfinished
    const CoreSolve solve = core_solve(assumed);
    std::optional<EngineResult> end;
    switch (solve.result) {
      case SatResult::unsatisfiable:
        end = take_core(assumed);
        break;
      case SatResult::satisfiable:
        end = take_model();
        break;
      case SatResult::unknown:
        end = take_turns(solve.work);
        break;
    }
    if (end) return *end;
  }
  return EngineResult::interrupted;
}

// False when a stop request came first.
bool CoreGuidedSearch::begin_search() {
  replace_at_most_ones();
  assumptions_.start();
  if (context_.stopping()) return false;
  if (violations_.unit_weight) conflict_budget_ = options_.first_conflict_budget;
  return true;
}

// Hardening as the incumbent allows, then what came from beside the loop: the linear search's models and
// refutation, and the formula's symmetries once their turn has come.
std::optional<EngineResult> CoreGuidedSearch::between_solves() {
  harden();
  if (const std::optional<EngineResult> end = take_up_linear_search_beside()) return end;
  if (proved_optimal()) return EngineResult::optimum_proved;
  take_up_symmetries();
  return std::nullopt;
}

CoreGuidedSearch::CoreSolve CoreGuidedSearch::core_solve(std::span<const int> assumed) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t work_before = oracle_.work_done();
  std::vector<int> guarded;
  if (const int guard = deferred_soft_.guard(); guard != 0) {
    guarded.reserve(assumed.size() + 1);
    guarded.assign(assumed.begin(), assumed.end());
    guarded.push_back(guard);
  }
  const SatResult result = oracle_.solve(guarded.empty() ? assumed : guarded, conflict_budget_);
  const std::int64_t work = oracle_.work_done() - work_before;
  statistics_.core_search_seconds += seconds_since(start);
  statistics_.core_search_work += work;
  return {result, work};
}

std::optional<EngineResult> CoreGuidedSearch::take_core(std::span<const int> assumed) {
  if (drop_deferred_guard()) return std::nullopt;
  std::vector<int> core = oracle_.core(assumed);
  if (core.empty()) return finish_without_core();
  assert(valid_core(core, assumed));
  process_core(std::move(core));
  assumptions_.core_found();
  return std::nullopt;
}

std::optional<EngineResult> CoreGuidedSearch::take_model() {
  record_model();
  // A stop request ended the model's check: the model is lost, and no level may end on it.
  if (context_.incumbent.check_cut_short()) return EngineResult::interrupted;
  Cost falsified = assumptions_.note_model(oracle_);
  if (context_.stopping()) return EngineResult::interrupted;  // the focus may be unfinished
  // Soft clauses that waited outside the solver and that this model falsifies come in: the level is solved
  // again with those heavy enough for it.
  falsified = std::max(falsified, load_deferred_falsified());
  if (context_.stopping()) return EngineResult::interrupted;
  if (!release_held_back_terms() && !assumptions_.after_model(falsified)) return finish_last_level();
  return std::nullopt;
}

// The helper's refutation may have ended the solve: taken up between solves. The turns go on beside it:
// the counter here profits from what the cores taught this SAT solver, which the helper's fresh one lacks.
std::optional<EngineResult> CoreGuidedSearch::take_turns(std::int64_t solve_work) {
  if (context_.stopping()) return EngineResult::interrupted;
  if (options_.solution_improving_turns)
    if (const std::optional<EngineResult> end = improve_solution()) return end;
  if (const std::optional<EngineResult> end = improve_in_neighbourhood()) return end;
  if (const std::optional<EngineResult> end = take_local_search_turn(solve_work)) return end;
  double_conflict_budget();
  return std::nullopt;
}

// After a model: the objective literals held back join the objective. False when none were held back.
bool CoreGuidedSearch::release_held_back_terms() {
  const std::vector<std::pair<int, Cost>> released = assumptions_.release_held_back();
  for (const auto& [lit, weight] : released) add_objective_term(lit, weight);
  return !released.empty();
}

void CoreGuidedSearch::record_model() {
  if (context_.incumbent.offer(oracle_.model(instance_.num_vars))) oracle_.prefer(context_.incumbent.model());
  assert(bound_below_incumbent());
}

// The lower bound has met the cost of a checked model.
bool CoreGuidedSearch::proved_optimal() {
  if (!context_.incumbent.has_model() || cost_ < context_.incumbent.cost()) return false;
  context_.bounds.raise_lower_bound(context_.incumbent.cost());
  return true;
}

// The model satisfies every objective literal, so it costs at most cost_, which no model undercuts.
EngineResult CoreGuidedSearch::finish_last_level() {
  if (proved_optimal()) return EngineResult::optimum_proved;
  return inconsistency("a model of every objective literal costs more than the core lower bound");
}

// No assumption took part in the refutation: the hard clauses (with whatever was derived from them) have
// no model. With clauses that hold only for models cheaper than the incumbent, that proves the incumbent.
EngineResult CoreGuidedSearch::finish_without_core() {
  if (context_.incumbent.has_model()) {
    if (!conditional_)
      return inconsistency("the hard clauses were refuted, yet a checked model satisfies them");
    cost_ = context_.incumbent.cost();
    proved_optimal();
    return EngineResult::optimum_proved;
  }
  return EngineResult::hard_unsatisfiable;
}

EngineResult CoreGuidedSearch::inconsistency(const char* what) {
  context_.failure = std::string("core-guided search: ") + what;
  return EngineResult::gave_up;
}

// Cores found under hardened clauses bound only the models cheaper than the incumbent, so the bound
// reported never passes the incumbent's cost.
void CoreGuidedSearch::report_lower_bound() {
  assert(bound_below_incumbent());
  Cost bound = cost_;
  if (context_.incumbent.has_model() && bound > context_.incumbent.cost()) bound = context_.incumbent.cost();
  context_.bounds.raise_lower_bound(bound);
}

}  // namespace molvane
