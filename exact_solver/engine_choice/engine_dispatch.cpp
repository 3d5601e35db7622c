// The automatic engine: enumeration when the instance is small enough to enumerate; on an independent-set
// problem, the clique engine (its bound is made for that shape, where the other engines' bounds see little)
// taking turns with core-guided search; else what the engine choice plans (engine_choice.h).
//
// Of the two engines, core-guided search on a small formula either finds its cores quickly or hardly
// progresses: when it is not favoured, its turns grow slowly. Branch and bound keeps working through its
// tree, so more time keeps paying: when it is not favoured, its turns grow faster, though still slower
// than the favoured engine's.
//
// Instances for core-guided search alone get the MIP engine beside it when the LP relaxation bounds them
// well: its root LP, solved in its first turns, settles whether it goes on, and which engine is favoured.
// Where the LP leaves a small part of the gap open, branch and cut proves the optimum quickly; where it
// leaves most of it, branch and cut proves nothing in a useful time (measurements: bench/mip/README.md).
#include <memory>
#include <optional>
#include <string>

#include "exact_solver/clique/clique_engine.h"
#include "exact_solver/engine_choice/engine_choice.h"
#include "exact_solver/engine_choice/engine_turns.h"
#include "exact_solver/enumeration/enumeration.h"
#include "exact_solver/mip/mip_engine.h"
#include "exact_solver/shared_state/engines.h"

namespace molvane {

namespace {

// Shares of the gap between the LP bound and the incumbent's cost: at most the first (asked before every
// round), the MIP engine is favoured; at most the second after the root LP, it takes the smaller turns;
// above it, it leaves core-guided search alone. Measured with the first stage's models: colouring and
// facility location 0 to 0.38, seating 0.55 and more.
constexpr double kMipFavouredGap = 0.45;
constexpr double kMipJoinsGap = 0.5;

bool unit_weights(const Instance& instance) {
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && instance.weights[i] != 1) return false;
  return true;
}

void add_statistics(SearchContext& context, const std::string& line) {
  if (!context.statistics.empty()) context.statistics += '\n';
  context.statistics += line;
}

// The MIP engine as the parked one of the turns: its first turns solve the LP at the root (parked like
// the rest of its work, so that core-guided search settles easy instances first, at full speed), which
// decides whether it goes on. `joined` is set once it does.
EngineResult mip_turns(SearchContext& context, std::shared_ptr<MipSearch>& joined) {
  const std::shared_ptr<MipSearch> mip = prepare_mip_search(context);
  if (!mip) return context.stopping() ? EngineResult::interrupted : EngineResult::gave_up;
  if (context.incumbent.has_model() && context.bounds.lower() >= context.incumbent.cost()) {
    add_statistics(context, mip->statistics());
    return EngineResult::optimum_proved;
  }
  EngineResult result = EngineResult::gave_up;
  if (mip->root_gap() <= kMipJoinsGap) {
    joined = mip;
    result = mip->run(context);
  }
  add_statistics(context, mip->statistics());
  return result;
}

// Core-guided search, with the MIP engine taking turns beside it where it applies. On unit weights with
// more than one thread, core-guided search keeps its linear search beside it instead (the turns leave it
// out), which suits those instances better than an LP. The MIP engine is favoured while its LP bound
// leaves a small share of the gap to the incumbent, which the other engine's models may narrow.
EngineResult solve_core_guided_or_with_mip(SearchContext& context) {
  if (!context.options.mip || !mip_engine_applies(context.instance) ||
      (context.options.threads != 1 && unit_weights(context.instance)))
    return solve_core_guided(context);
  std::shared_ptr<MipSearch> joined;
  // Growing by the default 1.3 while not favoured (not 1.7 as beside branch and bound): core-guided search
  // rarely settles what the LP bounds well, and the MIP engine on such instances needs most of the time.
  TurnSchedule schedule;
  schedule.parked_engine = [&joined](SearchContext& turns) { return mip_turns(turns, joined); };
  schedule.favour_parked_now = [&joined] { return joined && joined->root_gap() <= kMipFavouredGap; };
  return solve_by_turns(context, schedule);
}

}  // namespace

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
      return solve_core_guided_or_with_mip(context);
    case EnginePlan::turns_favouring_core_guided:
      return solve_by_turns(context, turn_schedule(false));
    case EnginePlan::turns_favouring_branch_and_bound:
      return solve_by_turns(context, turn_schedule(true));
  }
  return solve_core_guided(context);
}

}  // namespace molvane
