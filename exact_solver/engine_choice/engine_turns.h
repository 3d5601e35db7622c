// Core-guided search and a search engine that can be parked (branch and bound, the clique engine on its
// shape, or the MIP engine) taking turns on one instance, so that an instance either engine settles quickly
// never waits long on the other. Both work on the same incumbent and raise the same lower bound; neither
// loses its place between turns: the core-guided search keeps its SAT solver and cores and goes on from them,
// the other engine is parked where it stands (turn_gate.h). Core-guided search goes first, so that the other
// engine starts from the model it found. The turns grow, the favoured engine's faster than the other's, so
// that the other's share of the time shrinks as the search goes on (measured on the bundled random and
// crafted instances and on bench/engine_choice/).
#pragma once

#include <chrono>
#include <functional>

#include "exact_solver/shared_state/engines.h"
#include "exact_solver/shared_state/search_context.h"

namespace molvane {

struct TurnSchedule {
  using Seconds = std::chrono::duration<double>;
  // The engine parked between its turns: it calls SearchContext::wait_for_turn() where it looks for stop
  // requests, and waits there while the turn is core-guided search's.
  std::function<EngineResult(SearchContext&)> parked_engine = solve_branch_and_bound;
  bool favour_parked = false;
  // When set, asked before every round instead of favour_parked (while both engines are parked): an engine
  // that measures the instance as it goes (the MIP engine's LP gap) says which should have the larger share.
  std::function<bool()> favour_parked_now = {};
  // Each engine's first turn, and how much longer each next one is. The other engine's turns grow slowly:
  // their first ones catch what it settles quickly, later ones cost the favoured engine little.
  Seconds favoured_first{0.2};
  double favoured_growth = 2;
  Seconds other_first{0.05};
  double other_growth = 1.3;
};

// The schedule the automatic engine uses (engine_dispatch.cpp).
TurnSchedule turn_schedule(bool favour_parked);

// Ends as an engine does (engines.h): optimum proved, hard clauses refuted, interrupted, or gave up when
// both engines did.
EngineResult solve_by_turns(SearchContext& context, const TurnSchedule& schedule);

}  // namespace molvane
