// The automatic engine: enumeration when the instance is small enough to enumerate; on an independent-set
// problem, the clique engine (its bound is made for that shape, where the other engines' bounds see little)
// taking turns with core-guided search; else what the engine choice plans (engine_choice.h).
//
// Of the two engines, core-guided search on a small formula either finds its cores quickly or hardly
// progresses: when it is not favoured, its turns grow slowly. Branch and bound keeps working through its
// tree, so more time keeps paying: when it is not favoured, its turns grow faster, though still slower
// than the favoured engine's.
#include <optional>

#include "exact_solver/clique/clique_engine.h"
#include "exact_solver/engine_choice.h"
#include "exact_solver/engine_turns.h"
#include "exact_solver/engines.h"
#include "exact_solver/enumeration/enumeration.h"

namespace molvane {

TurnSchedule turn_schedule(bool favour_parked) {
  if (favour_parked) return TurnSchedule{.favour_parked = true};
  return TurnSchedule{.favour_parked = false, .other_growth = 1.7};
}

EngineResult solve_with_best_engine(SearchContext& context) {
  if (const std::optional<EngineResult> result = solve_by_enumeration_within(context, kEnumerationBudget))
    return *result;
  if (clique_engine_applies(context.instance))
    return solve_by_turns(context, TurnSchedule{.parked_engine = solve_clique, .favour_parked = true});
  switch (plan_for(features_of(context.instance))) {
    case EnginePlan::core_guided_alone:
      break;
    case EnginePlan::turns_favouring_core_guided:
      return solve_by_turns(context, turn_schedule(false));
    case EnginePlan::turns_favouring_branch_and_bound:
      return solve_by_turns(context, turn_schedule(true));
  }
  return solve_core_guided(context);
}

}  // namespace molvane
