#include "engines.h"

namespace molvane {

// Placeholder until the branch-and-bound engine lands.
EngineResult solve_branch_and_bound(SearchContext&) { return EngineResult::gave_up; }

}  // namespace molvane
