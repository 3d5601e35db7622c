#include "engines.h"

namespace molvane {

// Placeholder until the choice between engines lands: core-guided search for everything.
EngineResult solve_with_best_engine(SearchContext& context) { return solve_core_guided(context); }

}  // namespace molvane
