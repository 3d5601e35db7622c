#include "before_search.h"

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

bool incumbent_meets_lower_bound(const SearchContext& context) {
  return context.incumbent.has_model() && context.incumbent.cost() == context.lower_bound;
}

}  // namespace

std::optional<EngineResult> settle_before_search(SearchContext& context) {
  const Instance& instance = context.instance;
  context.raise_lower_bound(empty_soft_clause_weight(instance));
  if (incumbent_meets_lower_bound(context)) return EngineResult::optimum_proved;

  auto oracle = std::make_shared<SatOracle>(context.stop_requested, instance.num_vars);
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (instance.is_hard(i)) oracle->add_clause(instance.clause(i));
  if (context.incumbent.has_model()) oracle->prefer(context.incumbent.model());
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
