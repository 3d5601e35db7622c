// Core-guided search and branch and bound taking turns on one instance, so that an instance either engine
// settles quickly never waits long on the other. Both work on the same incumbent and raise the same lower
// bound; neither loses its place between turns: the core-guided search keeps its SAT solver and cores and
// goes on from them, branch and bound is parked where it stands (turn_gate.h). Core-guided search goes
// first, so that branch and bound starts from the model it found. The turns grow, the favoured engine's
// faster than the other's, so that the other's share of the time shrinks as the search goes on.
#pragma once

#include <chrono>

#include "search_context.h"

namespace molvane {

struct TurnSchedule {
  using Seconds = std::chrono::duration<double>;
  bool favour_branch_and_bound = false;
  Seconds favoured_first{0.2};  // the favoured engine's first turn; each next one twice as long
  Seconds other_first{0.05};    // the other engine's first turn; each next one half as long again
};

// Ends as an engine does (engines.h): optimum proved, hard clauses refuted, interrupted, or gave up when
// both engines did.
EngineResult solve_by_turns(SearchContext& context, const TurnSchedule& schedule);

}  // namespace molvane
