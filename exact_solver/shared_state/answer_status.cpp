/*
 * Weighs the engine's result against the context: a recorded failure overrides everything, claims
 * of optimality or unsatisfiability must agree with the incumbent and the lower bound, and the
 * other endings are judged by the bounds alone.
 */
#include "exact_solver/shared_state/answer_status.h"

namespace molvane {

maxsat::Status answer_status(EngineResult result, const SearchContext& context, std::string& problem) {
  const Incumbent& incumbent = context.incumbent;
  // Comes first, so that bounds that meet do not yield an optimum after a failure.
  if (!context.failure.empty()) {
    problem = context.failure;
    return maxsat::Status::unknown;
  }
  const bool bounds_met = incumbent.has_model() && context.bounds.lower() == incumbent.cost();
  switch (result) {
    case EngineResult::optimum_proved:
      if (bounds_met) return maxsat::Status::optimum;
      problem = "optimum claimed, but the lower bound does not meet the cost of a checked model";
      return maxsat::Status::unknown;
    case EngineResult::hard_unsatisfiable:
      if (!incumbent.has_model()) return maxsat::Status::unsatisfiable;
      problem = "hard clauses claimed unsatisfiable, but a checked model satisfies them";
      return maxsat::Status::unknown;
    case EngineResult::interrupted:
    case EngineResult::gave_up:
      break;
  }
  // Reached only when the engine claimed nothing. A lower bound of 5 over a checked cost of 4 is a
  // contradiction, so not even satisfiable is answered.
  if (incumbent.has_model() && context.bounds.lower() > incumbent.cost()) {
    problem = "lower bound above the cost of a checked model";
    return maxsat::Status::unknown;
  }
  // Stopped just as the bounds met: that is a proof all the same.
  if (bounds_met) return maxsat::Status::optimum;
  return incumbent.has_model() ? maxsat::Status::satisfiable : maxsat::Status::unknown;
}

}  // namespace molvane
