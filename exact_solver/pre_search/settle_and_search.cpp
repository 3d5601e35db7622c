#include "exact_solver/pre_search/settle_and_search.h"

#include <cassert>
#include <memory>
#include <optional>
#include <utility>

#include "exact_solver/pre_search/before_search.h"
#include "exact_solver/pre_search/settled_components.h"
#include "maxsat_core/stop_signals.h"
#include "maxsat_core/unit_lower_bound.h"

namespace molvane {

namespace {

// The search of the rest and everything it refers to, handed over with the whole context's engine state
// so that it outlives the answer (see SearchContext::engine_state).
struct RestSearch {
  RestSearch(SettledSplit parts, const std::atomic<bool>& stop_requested)
      : split(std::move(parts)),
        incumbent(split.rest, [&stop_requested] { return stop_requested.load(std::memory_order_relaxed); }),
        context(split.rest, incumbent, stop_requested) {}
  SettledSplit split;
  Incumbent incumbent;
  SearchContext context;
};

// The settled components pay what the free bound asks of them there and no more, which is what lets their
// cost stand in for them in every bound: the whole's free bound is theirs plus the rest's.
[[maybe_unused]] bool settled_cost_is_their_free_bound(const Instance& whole, const SettledSplit& parts) {
  const std::optional<Cost> whole_bound = maxsat::unit_clause_lower_bound(whole);
  const std::optional<Cost> rest_bound = maxsat::unit_clause_lower_bound(parts.rest);
  return whole_bound && rest_bound && *whole_bound == parts.settled_cost + *rest_bound;
}

// The rest's bounds report to the whole's (shared_state/bounds.h): every model of the rest, with the
// settled components' values, is offered to the whole incumbent; every bound on the rest, plus what the
// settled components cost, bounds the whole.
EngineResult search_rest(SearchContext& whole, SettledSplit split, const Engine& engine) {
  const auto state = std::make_shared<RestSearch>(std::move(split), whole.stop_requested);
  whole.hand_over(state);
  const SettledSplit& parts = state->split;
  assert(settled_cost_is_their_free_bound(whole.instance, parts));
  SearchContext& rest = state->context;
  whole.statistics = parts.statistics();
  rest.options = whole.options;
  rest.bounds.report_to(whole.bounds, parts.settled_cost,
                        [&parts](const maxsat::Assignment& model) { return parts.whole_from(model); });
  state->incumbent.offer(parts.rest_values());
  // A model of the whole other than the one the split was made under (the split follows the greedy
  // values, which may falsify hard clauses, where the caller found a model elsewhere) gives one of the
  // rest, which then needs no check of its hard clauses.
  if (whole.incumbent.has_model() && whole.incumbent.model() != parts.whole_model)
    state->incumbent.offer(parts.rest_values_of(whole.incumbent.model()));

  const std::optional<EngineResult> settled = settle_before_search(rest, &state->split.rest);
  maxsat::enter_phase("search");
  const EngineResult result = settled ? *settled : engine(rest);
  assert(whole.bounds.lower() >= parts.settled_cost + rest.bounds.lower());
  if (!rest.statistics.empty()) whole.statistics += "\n" + rest.statistics;
  whole.failure = rest.failure;
  return result;
}

}  // namespace

EngineResult settle_and_search(SearchContext& context, Instance* lendable, const Engine& engine) {
  std::optional<maxsat::Assignment> greedy;
  if (const std::optional<EngineResult> settled = settle_with_free_models(context, lendable, greedy))
    return *settled;
  return search_after_free_models(context, greedy, engine);
}

EngineResult search_after_free_models(SearchContext& context, const std::optional<maxsat::Assignment>& greedy,
                                      const Engine& engine, ComponentCounts* split_counts) {
  // The greedy values, where they were made, settle the components they solve even when they falsify
  // hard clauses elsewhere; a model a caller found for the hard clauses meanwhile may settle fewer.
  const maxsat::Assignment* known = greedy                          ? &*greedy
                                    : context.incumbent.has_model() ? &context.incumbent.model()
                                                                    : nullptr;
  if (known) {
    maxsat::enter_phase("splitting off settled components");
    std::optional<SettledSplit> split =
        split_off_settled_components(context.instance, *known, [&] { return context.stopping(); });
    if (context.stopping()) return EngineResult::interrupted;
    if (split) {
      if (split_counts) *split_counts = split->counts;
      return search_rest(context, std::move(*split), engine);
    }
  }
  if (const std::optional<EngineResult> settled = check_hard_clauses(context, greedy)) return *settled;
  maxsat::enter_phase("search");
  return engine(context);
}

}  // namespace molvane
