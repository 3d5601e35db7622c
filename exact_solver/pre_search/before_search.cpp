#include "exact_solver/pre_search/before_search.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "exact_solver/sat/sat_oracle.h"
#include "exact_solver/sat/solver_room.h"
#include "exact_solver/sat/stoppable_reserve.h"
#include "greedy_start/borrowed_start.h"
#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"
#include "maxsat_core/unit_lower_bound.h"

namespace molvane {

namespace {

// Nothing when a stop request ended the pass.
std::optional<std::vector<int>> soft_unit_literals(const Instance& instance,
                                                   const std::function<bool()>& stopping) {
  std::vector<int> lits;
  maxsat::StopPoll stop_poll(maxsat::poll_interval::kClauseRead, std::cref(stopping));
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (stop_poll()) return std::nullopt;
    if (!instance.is_hard(i) && instance.clause(i).size() == 1) lits.push_back(instance.clause(i)[0]);
  }
  return lits;
}

bool incumbent_meets_lower_bound(const SearchContext& context) {
  return context.incumbent.has_model() && context.incumbent.cost() == context.bounds.lower();
}

}  // namespace

std::optional<EngineResult> settle_before_search(SearchContext& context, Instance* lendable) {
  std::optional<maxsat::Assignment> greedy;
  if (const std::optional<EngineResult> settled = settle_with_free_models(context, lendable, greedy))
    return settled;
  return check_hard_clauses(context, greedy);
}

std::optional<EngineResult> settle_with_free_models(SearchContext& context, Instance* lendable,
                                                    std::optional<maxsat::Assignment>& greedy) {
  assert(lendable == nullptr || lendable == &context.instance);
  const Instance& instance = context.instance;
  const std::function<bool()> stopping = [&] { return context.stopping(); };
  maxsat::enter_phase("computing the free lower bound");
  const std::optional<Cost> unit_bound = maxsat::unit_clause_lower_bound(instance, stopping);
  if (!unit_bound) return EngineResult::interrupted;
  context.bounds.raise_lower_bound(*unit_bound);
  if (!context.incumbent.has_model() && lendable != nullptr) {
    std::shared_ptr<void> left_after_stop;
    greedy = greedy::values_from_borrowed_clauses(*lendable, stopping, left_after_stop);
    context.hand_over(std::move(left_after_stop));
    if (context.stopping()) return EngineResult::interrupted;
    maxsat::enter_phase("checking the greedy start");
    if (greedy) context.incumbent.offer(*greedy);
    if (context.stopping()) return EngineResult::interrupted;
  }
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  return std::nullopt;
}

std::optional<EngineResult> check_hard_clauses(SearchContext& context,
                                               const std::optional<maxsat::Assignment>& greedy) {
  // A checked model satisfies the hard clauses: the check below has nothing left to prove, and the engine
  // finds cheaper models itself.
  if (context.incumbent.has_model()) return std::nullopt;

  const Instance& instance = context.instance;
  const std::function<bool()> stopping = [&] { return context.stopping(); };
  maxsat::enter_phase("loading the SAT solver");
  auto oracle = std::make_shared<SatOracle>(context.stop_requested, instance.num_vars);
  // Stopped with millions of clauses loaded: the solver is handed over rather than freed, which would
  // take longer than the answer may wait (see SearchContext::engine_state).
  const auto interrupted = [&] {
    context.hand_over(oracle);
    return EngineResult::interrupted;
  };
  // With room for what a core-guided search adds, should it take this solver over: growing it later would
  // double every table the solver keeps per variable, once or more (solver_room.h).
  std::shared_ptr<void> reserving;
  const SearchRoom room = room_to_search(instance);
  if (!reserve_stoppably(oracle, room.named, stopping, reserving, room.after)) {
    context.hand_over(std::move(reserving));
    return interrupted();
  }
  // Handing millions of clauses to the SAT solver takes seconds: a stop request is looked at as it goes,
  // more often than in the passes above.
  maxsat::StopPoll stop_poll(maxsat::poll_interval::kCostlyStep, std::cref(stopping));
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (stop_poll()) return interrupted();
    if (instance.is_hard(i)) oracle->add_clause(instance.clause(i));
  }
  // The greedy pass's values (which falsify some hard clause), else those that satisfy the soft unit
  // clauses: a model of the hard clauses as cheap as it comes for free.
  if (greedy) {
    oracle->prefer(*greedy);
  } else {
    const std::optional<std::vector<int>> preferred = soft_unit_literals(instance, stopping);
    if (!preferred) return interrupted();
    oracle->prefer_literals(*preferred);
  }
  maxsat::enter_phase("checking the hard clauses");
  switch (oracle->solve({})) {
    case SatResult::unsatisfiable:
      return EngineResult::hard_unsatisfiable;
    case SatResult::unknown:
      return interrupted();
    case SatResult::satisfiable:
      break;
  }
  maxsat::enter_phase("checking the hard clauses' model");
  context.incumbent.offer(oracle->model(instance.num_vars));
  if (context.stopping()) return interrupted();
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  context.hard_clauses = std::move(oracle);
  return std::nullopt;
}

}  // namespace molvane
