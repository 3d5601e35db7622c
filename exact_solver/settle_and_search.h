// The exact solver's work on an instance, from the free bounds to the engine's answer: what needs no search
// is settled first (before_search.h); then, with a model known, the components it already solves are split
// off (settled_components.h), and the engine searches only the rest, whose models and bounds are carried
// back to the whole instance as they come.
#pragma once

#include <functional>

#include "exact_solver/search_context.h"

namespace molvane {

using Engine = std::function<EngineResult(SearchContext&)>;

// Returns how the run ended; the context's incumbent and lower bound are the whole instance's throughout.
EngineResult settle_and_search(SearchContext& context, const Engine& engine);

}  // namespace molvane
