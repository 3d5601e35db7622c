// Loading the instance into the oracle: hard clauses as they are, each soft clause as an objective literal.
#include <algorithm>
#include <map>

#include "core_guided_search.h"

namespace molvane {

CoreGuidedSearch::CoreGuidedSearch(SearchContext& context, const CoreGuidedOptions& options)
    : context_(context),
      options_(options),
      instance_(context.instance),
      oracle_(context.stop_requested, instance_.num_vars) {
  add_hard_clauses();
  add_soft_clauses();
  if (context_.incumbent.has_model()) oracle_.prefer(context_.incumbent.model());
}

// Handing millions of clauses to the SAT solver takes seconds: a stop request is looked at every so often,
// and leaves the formula unfinished (run() then stops before using it).
bool CoreGuidedSearch::stopping_during_set_up(std::size_t clause_index) const {
  constexpr std::size_t kClausesBetweenLooks = 1 << 14;
  return clause_index % kClausesBetweenLooks == 0 && context_.stopping();
}

void CoreGuidedSearch::add_hard_clauses() {
  for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
    if (stopping_during_set_up(i)) return;
    if (instance_.is_hard(i)) oracle_.add_clause(instance_.clause(i));
  }
}

namespace {

// The clause with its literals sorted and repeats removed; empty when it is a tautology, which is reported
// through the flag because an empty soft clause means something else (always false).
std::vector<int> normalized(std::span<const int> clause, bool& tautology) {
  std::vector<int> lits(clause.begin(), clause.end());
  std::sort(lits.begin(), lits.end(),
            [](int a, int b) { return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a < b; });
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  tautology = false;
  for (std::size_t i = 1; i < lits.size(); ++i)
    if (lits[i] == -lits[i - 1]) tautology = true;
  return lits;
}

}  // namespace

// A unit soft clause (l) is the objective literal l itself; a longer clause C gets a fresh selector s with
// the hard clause C or not-s, and s becomes the objective literal. Copies of one clause share a selector and
// add their weights; an empty soft clause is paid for in any case; a tautology never is.
void CoreGuidedSearch::add_soft_clauses() {
  std::map<std::vector<int>, int> selector_of;
  for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
    if (stopping_during_set_up(i)) return;
    if (instance_.is_hard(i)) continue;
    const Cost weight = instance_.weights[i];
    bool tautology = false;
    std::vector<int> lits = normalized(instance_.clause(i), tautology);
    if (tautology) continue;
    if (lits.empty()) {
      constant_cost_ += weight;
      continue;
    }
    int lit = lits[0];
    if (lits.size() > 1) {
      auto [entry, is_new] = selector_of.try_emplace(lits, 0);
      if (is_new) {
        entry->second = oracle_.new_var();
        lits.push_back(-entry->second);
        oracle_.add_clause(lits);
      }
      lit = entry->second;
    }
    add_objective_term(lit, weight);
  }
  cost_ = constant_cost_;
  note_unit_weight();
}

// Instances whose soft clauses all weigh the same can also be solved by counting violations.
void CoreGuidedSearch::note_unit_weight() {
  for (int lit : objective_) {
    violations_.push_back(-lit);
    if (!unit_weight_) unit_weight_ = wght_.at(lit);
    if (*unit_weight_ != wght_.at(lit)) {
      unit_weight_.reset();
      violations_.clear();
      return;
    }
  }
}

void CoreGuidedSearch::add_objective_term(int lit, Cost weight) {
  auto [entry, is_new] = wght_.try_emplace(lit, 0);
  if (is_new) objective_.push_back(lit);
  entry->second += weight;
}

}  // namespace molvane
