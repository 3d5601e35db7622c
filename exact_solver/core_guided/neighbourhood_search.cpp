// Solution-improving search in a neighbourhood of the incumbent, for instances whose soft clauses all weigh
// the same but are too many for one counter over all violations (solution_improving.cpp): only a set R of
// soft clauses may be violated, counted by a counter of its own, and every other soft clause is assumed to
// hold. R starts as the clauses the incumbent violates, so the incumbent is a model of the rest and the SAT
// solver, its phases set from the incumbent, searches near it for one more clause of R satisfied. A
// refutation names the assumed clauses that stood in the way: they join R. A refutation that needs none of
// them proves the incumbent optimal, as a cheaper model would violate fewer clauses of R than it does.
//
// On plain CNF formulas read as MaxSAT (every clause soft) the cores' first solve is a refutation of the
// whole formula, which may never end; these turns, with twice the cores' growing conflict budgets, bring
// the incumbent down meanwhile.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

// The counter over R, inputs times bound: each growth of R builds a new one, and retires the old one so
// that the SAT solver may drop its clauses.
constexpr std::size_t kMaxNeighbourhoodArea = std::size_t{1} << 22;

}  // namespace

bool CoreGuidedSearch::neighbourhood_applies() const {
  // Once begun, the turns go on beside the count over all violations when it comes to fit: the whole
  // count can stall for minutes a few violations above the optimum while the turns near the incumbent
  // still bring it down.
  return options_.neighbourhood_turns && violations_.unit_weight && context_.incumbent.has_model() &&
         (!options_.solution_improving_turns || !linear_search_applies() || !neighbourhood_.empty());
}

// Runs until the conflict budget is spent (nothing returned), or the incumbent is proved optimal.
std::optional<EngineResult> CoreGuidedSearch::improve_in_neighbourhood() {
  while (neighbourhood_applies() && !context_.stopping()) {
    neighbourhood_.widen_to(oracle_, context_.incumbent.model());
    const int allowed = violations_allowed_below_incumbent();
    if (allowed < 0 || neighbourhood_.size() * static_cast<std::size_t>(allowed + 1) > kMaxNeighbourhoodArea)
      return std::nullopt;
    const std::vector<int> assumed = neighbourhood_.assumptions(oracle_, allowed);
    if (context_.stopping()) return EngineResult::interrupted;
    ++statistics_.neighbourhood_solves;
    oracle_.prefer(context_.incumbent.model());
    switch (improving_solve(assumed)) {
      case SatResult::satisfiable:
        if (const std::optional<EngineResult> end = take_improving_model("of the neighbourhood")) return end;
        ++statistics_.neighbourhood_models;
        break;
      case SatResult::unsatisfiable:
        if (const std::optional<EngineResult> proof = take_neighbourhood_core(assumed)) return proof;
        break;
      case SatResult::unknown:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// The assumed clauses outside R that the refutation used join R; without any, the incumbent is optimal.
std::optional<EngineResult> CoreGuidedSearch::take_neighbourhood_core(std::span<const int> assumed) {
  if (neighbourhood_.widen_by_core(oracle_, oracle_.core(assumed))) return std::nullopt;
  cost_ = context_.incumbent.cost();
  proved_optimal();
  return EngineResult::optimum_proved;
}

}  // namespace molvane
