// What the core-guided search relies on, for the asserts of Debug builds. Each check takes time linear in
// what the step it follows already took (a solve under the same assumptions, a model's check).
#include <unordered_set>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

// A core of the last solve (or of a minimising solve under a part of its assumptions): distinct
// literals, each among the assumptions and still an objective literal; paying its lightest weight would
// otherwise take weight from a literal that has none, or twice from one.
bool CoreGuidedSearch::valid_core(std::span<const int> core, std::span<const int> assumed) const {
  if (core.empty()) return false;
  const std::unordered_set<int> members(core.begin(), core.end());
  if (members.size() != core.size()) return false;
  for (int lit : core)
    if (objective_.weights.at(lit) == 0) return false;
  std::size_t assumed_members = 0;
  for (int lit : assumed) assumed_members += members.contains(lit);
  return assumed_members == core.size();
}

// Cores bound every model of the clauses given to the SAT solver, and a checked model satisfies all of them
// but the hardened units: without hardening, no checked model costs less than the lower bound.
bool CoreGuidedSearch::bound_below_incumbent() const {
  return conditional_ || !context_.incumbent.has_model() || cost_ <= context_.incumbent.cost();
}

}  // namespace molvane
