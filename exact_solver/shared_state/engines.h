// The search engines of the exact solver. Each works on a SearchContext: it offers every model it finds to
// the incumbent, raises the proven lower bound (both in context.bounds, which every engine working on the
// instance shares), hands over what it built (context.hand_over) and returns how it ended. One that takes
// turns with core-guided search (branch and bound, the clique search, the MIP engine) calls
// context.wait_for_turn() wherever it looks for a stop request; core-guided search takes over the SAT
// solver the hard-clause check left in context.hard_clauses.
#pragma once

#include "exact_solver/shared_state/search_context.h"

namespace molvane {

// Core-guided search (OLL with incremental totalizers) on a SAT solver.
EngineResult solve_core_guided(SearchContext& context);

// Depth-first branch and bound with lower bounds from disjoint inconsistent subsets.
EngineResult solve_branch_and_bound(SearchContext& context);

// A heaviest clique, for instances that are an independent-set problem (clique/clique_engine.h); gives up
// on any other instance.
EngineResult solve_clique(SearchContext& context);

// Branch and cut on the instance as a 0-1 integer program, with COIN-OR CBC (mip/mip_engine.h); gives up
// where the program would not fit or not be exact.
EngineResult solve_mip(SearchContext& context);

// Every assignment, for instances with few variables (enumeration.h).
EngineResult solve_by_enumeration(SearchContext& context);

// Runs the engine, or the mix of engines, best suited to the instance.
EngineResult solve_with_best_engine(SearchContext& context);

}  // namespace molvane
