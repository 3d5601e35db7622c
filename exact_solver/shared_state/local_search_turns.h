// The first stage's local search in turns with an exact engine on the same thread: each turn makes a
// number of flips from where the last one stopped, with the clause weights it had learnt, after taking up
// the incumbent when it is cheaper than the local search's own best. Where the exact engine's proof does
// not come, the turns keep bringing the incumbent down; where it comes quickly, they cost little, as the
// engine gives each turn a budget of flips that follows its own growing budgets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "exact_solver/shared_state/incumbent.h"
#include "greedy_start/clause_formula.h"
#include "local_search/search.h"

namespace molvane {

struct LocalSearchTurnsStatistics {
  std::uint64_t turns = 0;
  std::uint64_t flips = 0;
  std::uint64_t models_taken = 0;  // that became the incumbent
};

class LocalSearchTurns {
 public:
  // `lower_bound`: no model costs less (the search stops there). Nothing is built before the first turn.
  LocalSearchTurns(const Instance& instance, Cost lower_bound, const std::atomic<bool>& stop_requested);
  ~LocalSearchTurns();
  LocalSearchTurns(const LocalSearchTurns&) = delete;
  LocalSearchTurns& operator=(const LocalSearchTurns&) = delete;

  // Makes `flips` more flips, starting from the incumbent's model the first time, and offers the best
  // model found to the incumbent when it is cheaper. True when the incumbent took it.
  // Requires: incumbent.has_model().
  bool take_turn(Incumbent& incumbent, std::uint64_t flips);

  const LocalSearchTurnsStatistics& statistics() const { return statistics_; }

 private:
  bool set_up(const Assignment& start);

  const Instance& instance_;
  const Cost lower_bound_;
  const std::atomic<bool>& stop_requested_;
  std::optional<greedy::Formula> formula_;
  std::unique_ptr<truvik::LocalSearch> search_;
  bool failed_ = false;  // out of memory or stopped while building: no more turns
  LocalSearchTurnsStatistics statistics_;
};

}  // namespace molvane
