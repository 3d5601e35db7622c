// Local search in turns with the cores (local_search_turns.h), on instances where the cores' solves are cut
// short by their conflict budgets, each turn with its share of flips (local_search_share.h).
#include <algorithm>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

// Beyond this the local search's own copy of the formula would cost more than it is likely to pay back.
constexpr std::size_t kMaxLiteralsForTurns = std::size_t{1} << 22;

}  // namespace

bool CoreGuidedSearch::local_search_turns_apply() const {
  return options_.local_search_turns && context_.incumbent.has_model() &&
         instance_.literals.size() <= kMaxLiteralsForTurns;
}

std::optional<EngineResult> CoreGuidedSearch::take_local_search_turn(std::int64_t solve_work) {
  if (!local_search_turns_apply() || solve_work <= 0) return std::nullopt;
  if (!local_search_)
    local_search_ =
        std::make_unique<LocalSearchTurns>(instance_, context_.bounds.lower(), context_.stop_requested);
  const auto start = std::chrono::steady_clock::now();
  const bool improved =
      local_search_->take_turn(context_.incumbent, local_search_share_.flips_for(solve_work));
  local_search_share_.after_turn(improved);
  statistics_.local_search_seconds += seconds_since(start);
  const LocalSearchTurnsStatistics& turns = local_search_->statistics();
  statistics_.local_search_turns = turns.turns;
  statistics_.local_search_flips = turns.flips;
  statistics_.local_search_models = turns.models_taken;
  if (context_.incumbent.check_cut_short()) return EngineResult::interrupted;
  if (improved) {
    oracle_.prefer(context_.incumbent.model());
    assert(bound_below_incumbent());
    if (proved_optimal()) return EngineResult::optimum_proved;
  }
  return std::nullopt;
}

}  // namespace molvane
