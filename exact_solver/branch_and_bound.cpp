/*
 * Runs one branch-and-bound search on the given context and returns its result.
 */
#include "bnb_search.h"
#include "engines.h"

namespace molvane {

EngineResult solve_branch_and_bound(SearchContext& context) {
  bnb::Search search(context);
  return search.run();
}

}  // namespace molvane
