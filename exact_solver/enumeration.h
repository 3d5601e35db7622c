// Exhaustive enumeration for instances with few variables: every assignment is visited in Gray-code order,
// each one a single flip away from the last, so a step costs only the occurrences of the flipped variable.
// On a handful of variables it answers at once whatever the weights or hard clauses, where a search with
// bounds can still take long (the bounds of either engine may be weak on small dense weighted formulas).
#pragma once

#include <cstdint>

#include "search_context.h"

namespace molvane {

// Clause visits of a whole enumeration: about a tenth of a second.
inline constexpr std::uint64_t kEnumerationBudget = 100'000'000;

// The clause visits enumerating this instance takes; UINT64_MAX when too many variables to count them.
std::uint64_t enumeration_cost(const Instance& instance);

// Visits every assignment; proves the optimum, or that the hard clauses have no model.
EngineResult solve_by_enumeration(SearchContext& context);

}  // namespace molvane
