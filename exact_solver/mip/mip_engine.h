// A MIP engine on COIN-OR CBC: the instance as a 0-1 integer program (zero_one_program.h), solved by
// branch and cut. It shares both ways with the other engines: CBC starts from the incumbent and prunes by
// every cheaper model the incumbent gets meanwhile; each solution CBC finds is offered to the incumbent,
// which checks it and recomputes its cost exactly; the LP bound at the root raises the lower bound, and a
// search CBC completes proves the incumbent optimal. CBC's floating-point claims are only read where they
// are exact: integral scaled weights whose sums fit a double, bounds rounded up after a margin, and only
// cuts whose coefficients are integral by construction (cliques, covers, {0,1/2}-cuts, probing), never
// those computed in floating point (Gomory, MIR).
//
// It looks for stop requests at every simplex iteration and every node, which is where it waits while the
// turn is another engine's (turn_gate.h).
#pragma once

#include <memory>
#include <string>

#include "exact_solver/shared_state/search_context.h"

namespace molvane {

// The program fits in memory (a cap on its nonzeros) and stands for the instance exactly.
bool mip_engine_applies(const Instance& instance);

// A MIP search whose LP relaxation is solved at the root, ready to branch.
class MipSearch {
 public:
  virtual ~MipSearch() = default;
  // The share of the gap between the lower bound 0 and the incumbent's cost that the LP bound leaves
  // open (0: the LP proves the incumbent optimal; 1: it bounds nothing).
  virtual double root_gap() const = 0;
  // Branch and cut from the root; ends as an engine does (engines.h). It never claims the hard clauses
  // unsatisfiable (gives up instead). `context` shares the instance and incumbent of the one given to
  // prepare_mip_search.
  virtual EngineResult run(SearchContext& context) = 0;
  // The `c mip:` statistics line so far.
  virtual std::string statistics() const = 0;
};

// Builds the program and solves its LP relaxation, raising the lower bound by it; null when the engine
// does not apply, the LP has no optimum (cut short by a stop request, or infeasible).
std::shared_ptr<MipSearch> prepare_mip_search(SearchContext& context);

}  // namespace molvane
