// What is settled before any engine runs. The lower bound that is free to know (the weight of the empty
// soft clauses, and per variable the lighter of its positive and negative soft unit clauses) is raised at
// once, and a model from the run file that meets it is optimal without any search: no engine builds its
// formula for an instance already solved. Without such a model, the first stage's greedy pass makes one
// (greedy_start/borrowed_start.h). When neither gave a model of the hard clauses, the hard clauses alone go
// to the SAT solver: an instance whose hard clauses have no model has no optimum to search for (and a
// branch-and-bound bound would grow forever on it); otherwise their model becomes the incumbent.
#pragma once

#include <optional>

#include "exact_solver/shared_state/search_context.h"

namespace molvane {

// Returns how the run ended when nothing is left to search for; nothing when an engine must go on. After
// a check of the hard clauses, leaves the SAT solver holding them in `context.hard_clauses` for the
// core-guided engine. `lendable`, when not null, is the context's instance itself, whose owner lets the
// greedy pass borrow its clause arrays for a while (they are whole again before anything else reads them);
// without it no greedy start is made.
std::optional<EngineResult> settle_before_search(SearchContext& context, Instance* lendable);

// The same in two steps, for a caller that acts between them. First the free lower bound and the models
// that come for free: the run file's, else the greedy pass's, whose values are left in `greedy` (also
// when they falsify hard clauses).
std::optional<EngineResult> settle_with_free_models(SearchContext& context, Instance* lendable,
                                                    std::optional<maxsat::Assignment>& greedy);
// Then, when no model of the hard clauses is known, their check (starting from the greedy values).
std::optional<EngineResult> check_hard_clauses(SearchContext& context,
                                               const std::optional<maxsat::Assignment>& greedy);

}  // namespace molvane
