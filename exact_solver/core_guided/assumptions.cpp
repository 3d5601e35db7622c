#include "exact_solver/core_guided/assumptions.h"

#include <algorithm>

#include "exact_solver/core_guided/long_passes.h"

namespace molvane {

SearchAssumptions::SearchAssumptions(const SearchContext& context, const CoreGuidedOptions& options,
                                     bool halving_levels, const std::vector<int>& objective,
                                     const LiteralWeights& weights, CoreGuidedStatistics& statistics)
    : context_(context),
      options_(options),
      halving_levels_(halving_levels),
      objective_(objective),
      weights_(weights),
      statistics_(statistics) {}

bool SearchAssumptions::stopping_at(std::size_t index) const { return molvane::stopping_at(context_, index); }

void SearchAssumptions::start() { level_ = next_level_below(~Cost{0}); }

// After a core found under the focus only the core's literals changed: the focus stays, without a pass
// over all objective literals.
const std::vector<int>& SearchAssumptions::next() {
  if (keep_assumed_)
    keep_assumed();
  else
    assumed_ = focused(at_level());
  keep_assumed_ = false;
  return assumed_;
}

std::vector<int> SearchAssumptions::at_level() const {
  std::vector<int> assumed;
  for (std::size_t i = 0; i < objective_.size() && !stopping_at(i); ++i) {
    const int lit = objective_[i];
    const Cost weight = weights_.at(lit);
    if (weight > 0 && weight >= level_) assumed.push_back(lit);
  }
  return assumed;
}

// With hundreds of thousands of objective literals, every solve spends most of its time assigning the
// assumptions again, while cores usually involve few of them: those that some model falsified. So only
// those (the focus) are assumed while they are fewer than half of the level's; every model adds the
// literals it falsifies to it. The focus only grows: at worst the whole level is
// assumed, as without it. A core under the focus is a core; a model of the focus that falsifies nothing
// else is a model of the level.
std::vector<int> SearchAssumptions::focused(std::vector<int> at_level) {
  focusing_ = false;
  if (at_level.size() < options_.min_literals_to_focus) return at_level;
  std::vector<int> focus;
  for (int lit : at_level)
    if (in_focus(lit)) focus.push_back(lit);
  if (2 * focus.size() >= at_level.size()) return at_level;
  ++statistics_.focused_solves;
  focusing_ = true;
  return focus;
}

// Drops the literals that a core (or hardening) took below the level.
void SearchAssumptions::keep_assumed() {
  std::erase_if(assumed_, [this](int lit) {
    const Cost weight = weights_.at(lit);
    return weight == 0 || weight < level_;
  });
}

Cost SearchAssumptions::note_model(SatOracle& oracle) {
  Cost heaviest = 0;
  for (std::size_t i = 0; i < objective_.size() && !stopping_at(i); ++i) {
    const int lit = objective_[i];
    const Cost weight = weights_.at(lit);
    if (weight == 0 || oracle.value(lit)) continue;
    add_to_focus(lit);
    heaviest = std::max(heaviest, weight);
  }
  return heaviest;
}

// A model of the focus alone that falsifies other literals of the level ends nothing: they have joined
// the focus, and the level is solved again. Levels whose literals the model satisfies are passed over:
// their solve would only find a model again (on millions of clauses, a second or more each).
bool SearchAssumptions::after_model(Cost falsified) {
  if (falsified >= level_) return true;
  Cost next = next_level_below(level_);
  while (next != 0 && next > falsified && !context_.stopping()) {
    next = next_level_below(next);
    ++statistics_.levels_passed;
  }
  // The level stays; run() ends at its next look.
  if (context_.stopping()) return true;
  if (next == 0) return false;
  level_ = next;
  ++statistics_.levels;
  return true;
}

std::vector<std::pair<int, Cost>> SearchAssumptions::release_held_back() {
  std::vector<std::pair<int, Cost>> released;
  released.swap(held_back_);
  for (const auto& [lit, weight] : released) add_to_focus(lit);
  return released;
}

bool SearchAssumptions::in_focus(int lit) const {
  const std::size_t i = literal_index(lit);
  return i < focus_.size() && focus_[i] != 0;
}

void SearchAssumptions::add_to_focus(int lit) {
  const std::size_t i = literal_index(lit);
  if (i >= focus_.size()) focus_.resize(std::max(i + 1, focus_.size() + focus_.size() / 2), 0);
  focus_[i] = 1;
}

}  // namespace molvane
