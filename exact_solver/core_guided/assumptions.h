// What the core-guided main loop assumes in each solve, and how that follows the solves' outcomes:
// - weight levels (stratification.cpp): only the objective literals at least as heavy as the level are
//   assumed, and the level goes down when they have a model;
// - the focus: on very many objective literals, only those some model falsified are assumed;
// - weight-aware core extraction (Berg, Jarvisalo, CP 2017): the objective literals that relaxing a core
// creates are held back
//   until the next model, so that the search first collects cores that do not overlap.
// Objective literals come from the loaded soft clauses and from the relaxed cores (held back here first);
// each source hands its literals to the objective, which this object reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "exact_solver/core_guided/core_guided_statistics.h"
#include "exact_solver/core_guided/literal_weights.h"
#include "exact_solver/sat/sat_oracle.h"
#include "exact_solver/shared_state/core_guided_options.h"
#include "exact_solver/shared_state/search_context.h"

namespace molvane {

class SearchAssumptions {
 public:
  // `objective`, `weights`: the search's objective literals (in order of creation) and their weights,
  // read at every call. `halving_levels`: the soft weights share a dominant common part
  // (common_weight_part.h).
  SearchAssumptions(const SearchContext& context, const CoreGuidedOptions& options, bool halving_levels,
                    const std::vector<int>& objective, const LiteralWeights& weights,
                    CoreGuidedStatistics& statistics);

  // The first level: the heaviest literals. Means nothing once a stop request has come.
  void start();

  // The literals to assume in the next solve; only some of them once a stop request has come.
  const std::vector<int>& next();

  // The last solve's assumptions had a core, already paid for.
  void core_found() { keep_assumed_ = focusing_; }

  // The last solve's assumptions had the SAT solver's current model: the objective literals it falsifies
  // join the focus. Returns the heaviest one's weight, 0 when the model satisfies them all. A stop
  // request ends the pass with the focus unfinished.
  Cost note_model(SatOracle& oracle);

  // After a model that falsifies no objective literal heavier than `falsified` (and with no literal held
  // back): the level is solved again when the model falsified some of it, else the search goes to the
  // next level. False when there is none: every objective literal was assumed, or the model satisfies them
  // all.
  bool after_model(Cost falsified);

  // `lit`, new to the objective and false in the last model, is assumed while the focus is.
  void add_to_focus(int lit);

  // Weight-aware core extraction: `lit` is held back until the next model.
  void hold_back(int lit, Cost weight) { held_back_.emplace_back(lit, weight); }
  bool holding_back() const { return !held_back_.empty(); }
  // After a model: the literals held back, for the objective; they join the focus too (born of cores,
  // they are likely in more).
  std::vector<std::pair<int, Cost>> release_held_back();

 private:
  bool stopping_at(std::size_t index) const;
  std::vector<int> at_level() const;
  std::vector<int> focused(std::vector<int> at_level);
  void keep_assumed();
  bool in_focus(int lit) const;
  Cost next_level_below(Cost level) const;  // stratification.cpp

  const SearchContext& context_;
  const CoreGuidedOptions& options_;
  const bool halving_levels_;
  const std::vector<int>& objective_;
  const LiteralWeights& weights_;
  CoreGuidedStatistics& statistics_;
  Cost level_ = 0;  // only literals this heavy or heavier are assumed
  std::vector<int> assumed_;
  // Objective literals that some model falsified, by literal index: the ones assumed while they are few.
  std::vector<std::uint8_t> focus_;
  bool focusing_ = false;      // the last solve assumed only the focus
  bool keep_assumed_ = false;  // the last solve's core changed only its own literals
  std::vector<std::pair<int, Cost>> held_back_;
};

}  // namespace molvane
