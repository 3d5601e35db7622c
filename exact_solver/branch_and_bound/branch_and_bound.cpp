#include <algorithm>
#include <string>
#include <thread>

#include "exact_solver/branch_and_bound/bnb_local_search.h"
#include "exact_solver/branch_and_bound/bnb_parallel.h"
#include "exact_solver/branch_and_bound/bnb_search.h"
#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

namespace {

// Five variables make 32 cubes: enough for two to four workers to end close together.
constexpr int kCubeVariables = 5;
constexpr unsigned kMaxWorkers = 4;

EngineResult search(SearchContext& context, ModelExchange& outside_models) {
  const unsigned workers = context.options.threads > 0
                               ? context.options.threads
                               : std::min(std::thread::hardware_concurrency(), kMaxWorkers);
  if (workers < 2) return bnb::Search(context, {}, &outside_models).run();
  return bnb::search_cubes(context, bnb::make_cubes(context.instance, kCubeVariables), workers, {},
                           &outside_models);
}

// A search that ended without a proof may not have looked at the local search's last model yet.
void take_up_last_model(SearchContext& context, ModelExchange& exchange) {
  maxsat::Assignment model;
  // Version 0 means that no model was taken. A model counts as taken up only if the incumbent
  // accepts it.
  const std::uint64_t version = exchange.take(model);
  if (version != 0 && context.incumbent.offer(model)) exchange.note_taken_up(version);
}

void add_statistics(SearchContext& context, const bnb::LocalSearchHelper& helper,
                    const ModelExchange& exchange) {
  if (!helper.started()) return;
  if (!context.statistics.empty()) context.statistics += '\n';
  context.statistics += "branch and bound: local_search_flips " + std::to_string(helper.flips()) +
                        " local_search_models " + std::to_string(exchange.published()) +
                        " local_search_improvements " + std::to_string(exchange.taken_up());
}

}  // namespace

EngineResult solve_branch_and_bound(SearchContext& context) {
  ModelExchange exchange;
  return bnb::solve_beside_local_search(context, exchange, bnb::LocalSearchHelperOptions{});
}

namespace bnb {

EngineResult solve_beside_local_search(SearchContext& context, ModelExchange& exchange,
                                       const LocalSearchHelperOptions& options) {
  maxsat::enter_phase("branch and bound");
  EngineResult result = EngineResult::gave_up;
  LocalSearchHelper helper(context.instance, context.bounds.lower(), exchange, options, context.turns);
  // Stopping the helper waits for its thread, which may be parked with the engine: this thread stays out of
  // the turns meanwhile, or the gate could never close.
  const auto stop_helper = [&helper, &context] {
    const TurnGate::Absence joining(context.turns);
    helper.stop();
  };
  try {
    result = search(context, exchange);
  } catch (...) {
    stop_helper();
    throw;
  }
  stop_helper();
  if (result == EngineResult::interrupted || result == EngineResult::gave_up)
    take_up_last_model(context, exchange);
  add_statistics(context, helper, exchange);
  return result;
}

}  // namespace bnb

}  // namespace molvane
