#include "before_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "greedy_start.h"
#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/stop_signals.h"
#include "sat_oracle.h"

namespace molvane {

namespace {

// What every model pays, counted in one pass: the empty soft clauses, and for each variable the lighter of
// its positive and negative soft unit clauses (the one a hard unit clause falsifies, when there is one).
// Every this many clauses a pass over all of them asks whether to stop: a few milliseconds' work at most.
constexpr std::size_t kClausesBetweenLooks = 1 << 14;

// Nothing when a stop request ended the pass.
std::optional<Cost> unit_clause_lower_bound(const Instance& instance, const std::function<bool()>& stopping) {
  Cost bound = 0;
  const auto vars = static_cast<std::size_t>(instance.num_vars);
  std::vector<Cost> positive, negative;
  std::vector<std::uint8_t> forced;  // 1: hard unit x, 2: hard unit -x
  if (!maxsat::assign_in_pieces(positive, vars + 1, Cost{0}, stopping) ||
      !maxsat::assign_in_pieces(negative, vars + 1, Cost{0}, stopping) ||
      !maxsat::assign_in_pieces(forced, vars + 1, std::uint8_t{0}, stopping))
    return std::nullopt;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (i % kClausesBetweenLooks == 0 && stopping()) return std::nullopt;
    const std::span<const int> clause = instance.clause(i);
    if (clause.size() > 1) continue;
    if (clause.empty()) {
      if (!instance.is_hard(i)) bound += instance.weights[i];
      continue;
    }
    const auto var = static_cast<std::size_t>(std::abs(clause[0]));
    if (instance.is_hard(i))
      forced[var] |= clause[0] > 0 ? 1 : 2;
    else
      (clause[0] > 0 ? positive : negative)[var] += instance.weights[i];
  }
  for (std::size_t var = 1; var <= vars; ++var) {
    switch (forced[var]) {
      case 0:
        bound += std::min(positive[var], negative[var]);
        break;
      case 1:
        bound += negative[var];
        break;
      case 2:
        bound += positive[var];
        break;
      default:
        break;  // no model at all
    }
  }
  return bound;
}

// Nothing when a stop request ended the pass.
std::optional<std::vector<int>> soft_unit_literals(const Instance& instance,
                                                   const std::function<bool()>& stopping) {
  std::vector<int> lits;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (i % kClausesBetweenLooks == 0 && stopping()) return std::nullopt;
    if (!instance.is_hard(i) && instance.clause(i).size() == 1) lits.push_back(instance.clause(i)[0]);
  }
  return lits;
}

bool incumbent_meets_lower_bound(const SearchContext& context) {
  return context.incumbent.has_model() && context.incumbent.cost() == context.lower_bound;
}

}  // namespace

std::optional<EngineResult> settle_before_search(SearchContext& context) {
  const Instance& instance = context.instance;
  const std::function<bool()> stopping = [&] { return context.stopping(); };
  maxsat::enter_phase("computing the free lower bound");
  const std::optional<Cost> unit_bound = unit_clause_lower_bound(instance, stopping);
  if (!unit_bound) return EngineResult::interrupted;
  context.raise_lower_bound(*unit_bound);
  std::optional<maxsat::Assignment> greedy;
  if (!context.incumbent.has_model()) {
    greedy = greedy_values(instance, stopping);
    if (context.stopping()) return EngineResult::interrupted;
    maxsat::enter_phase("checking the greedy start");
    if (greedy) context.incumbent.offer(*greedy, stopping);
    if (context.stopping()) return EngineResult::interrupted;
  }
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  // A checked model satisfies the hard clauses: the check below has nothing left to prove, and the engine
  // finds cheaper models itself.
  if (context.incumbent.has_model()) return std::nullopt;

  maxsat::enter_phase("loading the SAT solver");
  auto oracle = std::make_shared<SatOracle>(context.stop_requested, instance.num_vars);
  // Stopped with millions of clauses loaded: the solver is handed over rather than freed, which would
  // take longer than the answer may wait (see SearchContext::engine_state).
  const auto interrupted = [&] {
    context.engine_state = oracle;
    return EngineResult::interrupted;
  };
  // Handing millions of clauses to the SAT solver takes seconds: a stop request is looked at as it goes,
  // more often than in the passes above, as each clause costs the solver several cache misses (a few
  // microseconds each on a busy machine).
  constexpr std::size_t kClausesLoadedBetweenLooks = 1 << 10;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (i % kClausesLoadedBetweenLooks == 0 && context.stopping()) return interrupted();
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
  context.incumbent.offer(oracle->model(instance.num_vars), stopping);
  if (context.stopping()) return interrupted();
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  context.hard_clauses = std::move(oracle);
  return std::nullopt;
}

}  // namespace molvane
