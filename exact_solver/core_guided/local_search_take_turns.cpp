// Local search in turns with the cores (local_search_turns.h), on instances where the cores' solves are cut
// short by their conflict budgets: each turn gets a number of flips that follows the work the cut-short
// solve did, so that both grow together and the search returns to the cores as often as before (a solver
// that gives up at once gets turns as short).
#include <algorithm>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

// A flip costs far less than a unit of the SAT solver's work (about a conflict) on the formulas whose
// solves run out of budget (thousands of conflicts a second against millions of flips): the turns take a
// share of the time, not most of it.
constexpr std::uint64_t kFlipsPerWork = 250;

// The share is kFlipsPerWork halved this many times: a turn that does not lower the incumbent halves the
// next one's (down to kMostHalvings), one that does doubles it (up to the full share). The first turn
// has an eighth: where the SAT solver finds the models, the flips cost little (a full first turn took
// g2_n56e57_n61e85 from 1.1 to 2.0 s, AutoTaxi run1 from 17.6 to 19.5 s), and where the flips find them
// the share grows within a few turns.
constexpr int kFirstHalvings = 3;
constexpr int kMostHalvings = 6;

// Beyond this the local search's own copy of the formula would cost more than it is likely to pay back.
constexpr std::size_t kMaxLiteralsForTurns = std::size_t{1} << 22;

}  // namespace

bool CoreGuidedSearch::local_search_turns_apply() const {
  return options_.local_search_turns && context_.incumbent.has_model() &&
         instance_.literals.size() <= kMaxLiteralsForTurns;
}

std::optional<EngineResult> CoreGuidedSearch::take_local_search_turn(std::int64_t solve_work) {
  if (!local_search_turns_apply() || solve_work <= 0) return std::nullopt;
  if (!local_search_) {
    local_search_ =
        std::make_unique<LocalSearchTurns>(instance_, context_.bounds.lower(), context_.stop_requested);
    local_search_halvings_ = kFirstHalvings;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t flips =
      (kFlipsPerWork * static_cast<std::uint64_t>(solve_work)) >> local_search_halvings_;
  const bool improved = local_search_->take_turn(context_.incumbent, std::max<std::uint64_t>(flips, 1));
  local_search_halvings_ = improved ? std::max(local_search_halvings_ - 1, 0)
                                    : std::min(local_search_halvings_ + 1, kMostHalvings);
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
