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
// well: its root LP (a second at most) settles whether it takes turns, and which engine is favoured. On
// the colouring, facility-location and seating families of bench/mip/, the LP closes all but 12 to 25 %
// of the gap where branch and cut proves the optimum in seconds, and leaves 70 to 100 % where it proves
// nothing in 30 s (bench/mip/README.md).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "exact_solver/clique/clique_engine.h"
#include "exact_solver/engine_choice.h"
#include "exact_solver/engine_turns.h"
#include "exact_solver/engines.h"
#include "exact_solver/enumeration/enumeration.h"
#include "exact_solver/mip/mip_engine.h"

namespace molvane {

namespace {

constexpr std::chrono::duration<double> kMipRootBudget{1.0};
// Open shares of the gap after the root LP: at most the first, the MIP engine is favoured; at most the
// second, it takes the smaller turns; above it, it is left out.
constexpr double kMipFavouredGap = 0.35;
constexpr double kMipJoinsGap = 0.6;

bool mip_switched_off() {
  const char* off = std::getenv("MOLVANE_MIP_OFF");
  return off && *off && std::string(off) != "0";
}

void add_statistics(SearchContext& context, const std::string& line) {
  if (!context.statistics.empty()) context.statistics += '\n';
  context.statistics += line;
}

// Core-guided search, with the MIP engine taking turns beside it where its root LP says it should.
EngineResult solve_core_guided_or_with_mip(SearchContext& context) {
  const std::shared_ptr<MipSearch> mip =
      mip_switched_off() ? nullptr : prepare_mip_search(context, kMipRootBudget);
  if (context.stopping()) return EngineResult::interrupted;
  if (!mip) return solve_core_guided(context);
  const double gap = mip->root_gap();
  const bool proved = context.incumbent.has_model() && context.lower_bound >= context.incumbent.cost();
  if (proved || gap > kMipJoinsGap) {
    const EngineResult result = proved ? EngineResult::optimum_proved : solve_core_guided(context);
    add_statistics(context, mip->statistics());
    return result;
  }
  TurnSchedule schedule = turn_schedule(gap <= kMipFavouredGap);
  schedule.parked_engine = [mip](SearchContext& turns) {
    const EngineResult result = mip->run(turns);
    add_statistics(turns, mip->statistics());
    return result;
  };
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
