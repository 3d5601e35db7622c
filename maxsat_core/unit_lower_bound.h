// A lower bound on the cost of every model that comes for free from the unit clauses: the weight of the
// empty soft clauses plus, per variable, what its soft unit clauses cost at the least (the lighter of its
// two polarities, or the one a hard unit clause falsifies). Both stages start from it: the local search
// stops once its best model meets it, and the exact solver's proof starts from it.
#pragma once

#include <functional>
#include <optional>

#include "maxsat_core/instance.h"

namespace maxsat {

// Nothing when `should_stop` (asked every few thousand clauses) ended the pass.
std::optional<Cost> unit_clause_lower_bound(const Instance& instance,
                                            const std::function<bool()>& should_stop = {});

}  // namespace maxsat
