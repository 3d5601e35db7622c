#include "before_search.h"

#include <vector>

#include "greedy_start.h"
#include "sat_oracle.h"

namespace molvane {

namespace {

// Every model pays for the empty soft clauses.
Cost empty_soft_clause_weight(const Instance& instance) {
  Cost weight = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && instance.clause(i).empty()) weight += instance.weights[i];
  return weight;
}

std::vector<int> soft_unit_literals(const Instance& instance) {
  std::vector<int> lits;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && instance.clause(i).size() == 1) lits.push_back(instance.clause(i)[0]);
  return lits;
}

bool incumbent_meets_lower_bound(const SearchContext& context) {
  return context.incumbent.has_model() && context.incumbent.cost() == context.lower_bound;
}

}  // namespace

std::optional<EngineResult> settle_before_search(SearchContext& context) {
  const Instance& instance = context.instance;
  context.raise_lower_bound(empty_soft_clause_weight(instance));
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  // A checked model satisfies the hard clauses: the check below has nothing left to prove, and the engine
  // finds cheaper models itself.
  if (context.incumbent.has_model()) return std::nullopt;
  const GreedyStart greedy = greedy_start(instance, [&] { return context.stopping(); });
  if (context.stopping()) return EngineResult::interrupted;
  if (greedy.values) {
    context.incumbent.offer(*greedy.values);
    context.raise_lower_bound(greedy.lower_bound);
  }
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  if (context.incumbent.has_model()) return std::nullopt;

  auto oracle = std::make_shared<SatOracle>(context.stop_requested, instance.num_vars);
  // Handing millions of clauses to the SAT solver takes seconds: a stop request is looked at as it goes.
  constexpr std::size_t kClausesBetweenLooks = 1 << 14;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (i % kClausesBetweenLooks == 0 && context.stopping()) return EngineResult::interrupted;
    if (instance.is_hard(i)) oracle->add_clause(instance.clause(i));
  }
  // The greedy pass's values (which falsify some hard clause), else those that satisfy the soft unit
  // clauses: a model of the hard clauses as cheap as it comes for free.
  if (greedy.values)
    oracle->prefer(*greedy.values);
  else
    oracle->prefer_literals(soft_unit_literals(instance));
  switch (oracle->solve({})) {
    case SatResult::unsatisfiable:
      return EngineResult::hard_unsatisfiable;
    case SatResult::unknown:
      return EngineResult::interrupted;
    case SatResult::satisfiable:
      break;
  }
  context.incumbent.offer(oracle->model(instance.num_vars));
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;
  context.hard_clauses = std::move(oracle);
  return std::nullopt;
}

}  // namespace molvane
