// The exact solver's work on an instance, from the free bounds to the engine's answer: what needs no search
// is settled first (before_search.h); then, with a model known, the components it already solves are split
// off (settled_components.h), and the engine searches only the rest, whose models and bounds are carried
// back to the whole instance as they come.
#pragma once

#include <functional>
#include <optional>

#include "exact_solver/pre_search/settled_components.h"
#include "exact_solver/shared_state/search_context.h"

namespace molvane {

using Engine = std::function<EngineResult(SearchContext&)>;

// Returns how the run ended; the context's incumbent and lower bound are the whole instance's throughout.
// `lendable`: the context's instance, when the greedy start may borrow it (settle_before_search).
EngineResult settle_and_search(SearchContext& context, Instance* lendable, const Engine& engine);

// The same after its first step, for a caller that has settled the free models itself
// (settle_with_free_models, which left `greedy`) and acted in between: the split under the greedy values
// (else the incumbent's model), the check of the hard clauses when no model is known, and the engine.
// With `split_counts`, leaves there what the split settled (nothing when none was made).
EngineResult search_after_free_models(SearchContext& context, const std::optional<maxsat::Assignment>& greedy,
                                      const Engine& engine, ComponentCounts* split_counts = nullptr);

}  // namespace molvane
