#include <algorithm>
#include <thread>

#include "exact_solver/branch_and_bound/bnb_parallel.h"
#include "exact_solver/branch_and_bound/bnb_search.h"
#include "exact_solver/engines.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

namespace {

// Five variables make 32 cubes: enough for two to four workers to end close together.
constexpr int kCubeVariables = 5;
constexpr unsigned kMaxWorkers = 4;

}  // namespace

EngineResult solve_branch_and_bound(SearchContext& context) {
  maxsat::enter_phase("branch and bound");
  const unsigned workers =
      context.threads > 0 ? context.threads : std::min(std::thread::hardware_concurrency(), kMaxWorkers);
  if (workers < 2) return bnb::Search(context).run();
  return bnb::search_cubes(context, bnb::make_cubes(context.instance, kCubeVariables), workers);
}

}  // namespace molvane
