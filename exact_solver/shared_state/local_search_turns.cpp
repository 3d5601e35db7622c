/*
 * Runs the local search in slices between an exact engine's own work. The first turn builds the
 * formula and the search from the incumbent's model; later turns go on with the same search, and a
 * strictly cheaper result is offered to the incumbent. A failed set-up ends the turns for good.
 */
#include "exact_solver/shared_state/local_search_turns.h"

#include <new>

#include "maxsat_core/stop_signals.h"

namespace molvane {

LocalSearchTurns::LocalSearchTurns(const Instance& instance, Cost lower_bound,
                                   const std::atomic<bool>& stop_requested)
    : instance_(instance), lower_bound_(lower_bound), stop_requested_(stop_requested) {}

LocalSearchTurns::~LocalSearchTurns() = default;

// The turns never end on their own: only their flip budgets do.
bool LocalSearchTurns::set_up(const Assignment& start) {
  try {
    formula_.emplace(
        greedy::build_formula(instance_, [this] { return stop_requested_.load(std::memory_order_relaxed); }));
    formula_->lower_bound = lower_bound_;
    truvik::SearchParams params;
    params.stall_base_steps = params.stall_max_floor = UINT64_MAX;
    params.stall_steps_per_clause = 0;
    search_ = std::make_unique<truvik::LocalSearch>(*formula_, params, /*seed=*/1, start);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const truvik::SetUpStopped&) {
  }
  failed_ = true;
  // Released in the reverse order of building, as the search was made on *formula_.
  search_.reset();
  formula_.reset();
  return false;
}

bool LocalSearchTurns::take_turn(Incumbent& incumbent, std::uint64_t flips) {
  if (failed_ || stop_requested_.load(std::memory_order_relaxed)) return false;
  const maxsat::QuietPhases quiet;  // building and searching: a stop request finds the engine's phase
  if (!search_ && !set_up(incumbent.model())) return false;
  try {
    // With an own best of 12 and an incumbent of 9 the search adopts the incumbent's model; at
    // equal cost it carries on from where it was.
    if (search_->found_feasible() && incumbent.cost() < search_->best_cost())
      search_->adopt(incumbent.model());
    // steps() runs on across turns, so the budget is a total: after 5000 steps, a turn of 1000
    // flips ends at 6000.
    const std::uint64_t before = search_->steps();
    const truvik::Budget budget{std::chrono::steady_clock::time_point::max(), &stop_requested_,
                                before + flips};
    search_->run(budget, [](const truvik::Improvement&) {});
    ++statistics_.turns;
    statistics_.flips += search_->steps() - before;
  } catch (const truvik::SetUpStopped&) {
    return false;  // a stop request: the engine stops too
  }
  if (!search_->found_feasible() || search_->best_cost() >= incumbent.cost()) return false;
  if (!incumbent.offer(search_->best_model())) return false;
  ++statistics_.models_taken;
  return true;
}

}  // namespace molvane
