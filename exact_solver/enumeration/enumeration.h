// Exhaustive enumeration for instances with few variables: every assignment is visited in Gray-code order,
// each one a single flip away from the last, so a step costs only the occurrences of the flipped variable.
// On a handful of variables it answers at once whatever the weights or hard clauses, where a search with
// bounds can still take long (the bounds of either engine may be weak on small dense weighted formulas).
#pragma once

#include <cstdint>
#include <optional>

#include "exact_solver/shared_state/search_context.h"

namespace molvane {

// Clause visits of a whole enumeration: about a tenth of a second.
inline constexpr std::uint64_t kEnumerationBudget = 100'000'000;

// Enumerates when that takes at most `budget` clause visits (worked out before it starts): proves the
// optimum, or that the hard clauses have no model. Nothing when it would take more. The unconditional
// form, solve_by_enumeration, is with the other engines in engines.h.
std::optional<EngineResult> solve_by_enumeration_within(SearchContext& context, std::uint64_t budget);

}  // namespace molvane
