// What is settled before any engine runs. An instance whose hard clauses have no model has no optimum to
// search for (and a branch-and-bound bound would grow forever on it), so the hard clauses alone go to the
// SAT solver first; their model becomes an incumbent when none is known. The lower bound that is free to
// know, the weight of the empty soft clauses, is raised at once, and an incumbent that meets it is optimal
// without any search: no engine builds its formula for an instance already solved. Without a model from
// the run file, the first stage's greedy pass makes one before the SAT solver is built (see
// greedy_start.h), and its count of what every model pays raises the lower bound.
#pragma once

#include <optional>

#include "search_context.h"

namespace molvane {

// Returns how the run ended when nothing is left to search for; nothing when an engine must go on. Leaves
// the SAT solver holding the hard clauses in `context.hard_clauses` for the core-guided engine.
std::optional<EngineResult> settle_before_search(SearchContext& context);

}  // namespace molvane
