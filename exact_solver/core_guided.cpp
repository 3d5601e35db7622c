#include "engines.h"

namespace molvane {

// Placeholder until the core-guided engine lands.
EngineResult solve_core_guided(SearchContext&) { return EngineResult::gave_up; }

}  // namespace molvane
