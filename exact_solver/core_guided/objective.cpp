// Loading the instance into the oracle: hard clauses as they are (unless the hard-part check already did),
// each soft clause as an objective literal.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/core_guided/long_passes.h"
#include "exact_solver/sat/solver_room.h"
#include "exact_solver/sat/stoppable_reserve.h"
#include "maxsat_core/stop_poll.h"

namespace molvane {

CoreGuidedSearch::CoreGuidedSearch(SearchContext& context, const CoreGuidedOptions& options,
                                   std::shared_ptr<SatOracle> hard_clauses)
    : context_(context),
      options_(options),
      instance_(context.instance),
      hard_clauses_loaded_(hard_clauses != nullptr),
      oracle_owner_(hard_clauses_loaded_
                        ? std::move(hard_clauses)
                        : std::make_shared<SatOracle>(context.stop_requested, instance_.num_vars)),
      oracle_(*oracle_owner_),
      checks_(oracle_.work_done()) {  // the hard-part check's work earns no checks
  // Room for every variable the set-up names at once, and for the first cores' totalizers, rather than
  // the solver's doublings as clauses name them, each a copy that no stop request ends (solver_room.h).
  SearchRoom room = room_to_search(instance_);
  if (options_.defer_soft_clauses && context_.incumbent.has_model()) {
    if (const std::optional<SearchRoom> deferring =
            room_when_deferring(instance_, context_.incumbent.model(), options_.defer_soft_clauses_from)) {
      deferring_ = true;
      room = *deferring;
    }
  }
  const int vars = room.named;
  if (!reserve_stoppably(
          oracle_owner_, vars, [this] { return context_.stopping(); }, unfinished_reserve_, room.after))
    return;
  if (!objective_.weights.make_room(vars, [this] { return context_.stopping(); })) return;
  start_symmetry_search();
  if (!hard_clauses_loaded_) add_hard_clauses();
  // Stopped while loading: run() ends before it uses the formula, so the rest (sorting millions of soft
  // clauses among them) is left undone.
  if (context_.stopping()) return;
  add_soft_clauses();
  if (context_.stopping()) return;
  if (context_.incumbent.has_model()) oracle_.prefer(context_.incumbent.model());
}

bool CoreGuidedSearch::stopping_at(std::size_t index) const { return molvane::stopping_at(context_, index); }

void CoreGuidedSearch::add_hard_clauses() {
  for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
    if (stopping_at(i)) return;
    if (instance_.is_hard(i)) oracle_.add_clause(instance_.clause(i));
  }
}

namespace {

// The instance's soft clauses, which are in normal form: copies of a clause have the same literals in the
// same order.
struct SoftClauses {
  const Instance& instance;
  std::vector<std::size_t> index;  // which clause of the instance

  std::size_t size() const { return index.size(); }
  std::span<const int> clause(std::size_t k) const { return instance.clause(index[k]); }
};

SoftClauses soft_clauses(const Instance& instance) {
  SoftClauses soft{instance, {}};
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i)) soft.index.push_back(i);
  return soft;
}

std::uint64_t hash_of(std::span<const int> lits) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (int lit : lits) hash = (hash ^ static_cast<std::uint32_t>(lit)) * 0x100000001b3ull;
  return hash;
}

// Sorted in blocks, then merged pass by pass, asking between blocks and merges whether to stop: one sort of
// millions of entries takes longer than a stop request may wait. False when a stop came first.
template <class T>
bool sort_in_pieces(std::vector<T>& items, const std::function<bool()>& stopping) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  const auto at = [&items](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  for (std::size_t begin = 0; begin < items.size(); begin += kBlock) {
    if (stopping()) return false;
    std::sort(at(begin), at(std::min(items.size(), begin + kBlock)));
  }
  for (std::size_t width = kBlock; width < items.size(); width *= 2) {
    for (std::size_t begin = 0; begin + width < items.size(); begin += 2 * width) {
      if (stopping()) return false;
      std::inplace_merge(at(begin), at(begin + width), at(std::min(items.size(), begin + 2 * width)));
    }
  }
  return true;
}

// For each soft clause, the first one with the same literals (itself when it is the first): copies are found
// by sorting hashes rather than in a tree of clauses, which on millions of soft clauses cost seconds.
// Nothing when a stop came first.
std::optional<std::vector<std::size_t>> first_copies(const SoftClauses& soft,
                                                     const std::function<bool()>& stopping) {
  std::vector<std::pair<std::uint64_t, std::size_t>> hashed(soft.size());
  for (std::size_t k = 0; k < soft.size(); ++k) hashed[k] = {hash_of(soft.clause(k)), k};
  if (!sort_in_pieces(hashed, stopping)) return std::nullopt;
  std::vector<std::size_t> first(soft.size());
  for (std::size_t run = 0; run < hashed.size();) {
    std::size_t end = run;
    while (end < hashed.size() && hashed[end].first == hashed[run].first) ++end;
    for (std::size_t a = run; a < end; ++a) {
      const std::size_t k = hashed[a].second;
      first[k] = k;
      for (std::size_t b = run; b < a; ++b) {
        const std::span<const int> earlier = soft.clause(hashed[b].second);
        if (std::equal(earlier.begin(), earlier.end(), soft.clause(k).begin(), soft.clause(k).end())) {
          first[k] = first[hashed[b].second];
          break;
        }
      }
    }
    run = end;
  }
  return first;
}

}  // namespace

// A unit soft clause (l) is the objective literal l itself; a longer clause C gets a fresh selector s with
// the hard clause C or not-s, and s becomes the objective literal. Copies of one clause share a selector and
// add their weights; an empty soft clause is paid for in any case.
void CoreGuidedSearch::add_soft_clauses() {
  const SoftClauses soft = soft_clauses(instance_);
  if (context_.stopping()) return;
  const std::optional<std::vector<std::size_t>> copies =
      first_copies(soft, [this] { return context_.stopping(); });
  if (!copies) return;
  const std::vector<std::size_t>& first = *copies;
  std::vector<int> selector(soft.size(), 0);
  std::vector<int> with_selector;
  for (std::size_t k = 0; k < soft.size(); ++k) {
    if (stopping_at(k)) return;
    const Cost weight = instance_.weights[soft.index[k]];
    const std::span<const int> lits = soft.clause(k);
    if (lits.empty()) {
      constant_cost_ += weight;
      continue;
    }
    int lit = lits[0];
    if (lits.size() > 1 && deferring_ && maxsat::clause_holds(lits, context_.incumbent.model())) {
      deferred_soft_.hold({soft.index[k], soft.index[first[k]]});
      continue;
    }
    if (lits.size() > 1) {
      if (first[k] == k) {
        selector[k] = oracle_.new_var();
        with_selector.assign(lits.begin(), lits.end());
        with_selector.push_back(-selector[k]);
        oracle_.add_clause(with_selector);
      }
      lit = selector[first[k]];
    }
    if (add_objective_term(lit, weight)) violations_.clauses.push_back(soft.index[k]);
  }
  cost_ = constant_cost_;
  statistics_.deferred_soft_clauses = deferred_soft_.size();
  // Counting violations needs every soft clause in the solver.
  if (deferred_soft_.empty())
    note_unit_weight();
  else
    violations_.clauses = {};
}

// Instances whose soft clauses all weigh the same can also be solved by counting violations.
void CoreGuidedSearch::note_unit_weight() {
  for (int lit : objective_.literals) {
    violations_.literals.push_back(-lit);
    if (!violations_.unit_weight) violations_.unit_weight = objective_.weights.at(lit);
    if (*violations_.unit_weight != objective_.weights.at(lit)) {
      violations_.unit_weight.reset();
      violations_.literals.clear();
      violations_.clauses.clear();
      return;
    }
  }
}

bool CoreGuidedSearch::add_objective_term(int lit, Cost weight) {
  const bool added = objective_.weights.add(lit, weight);
  if (added) {
    objective_.literals.push_back(lit);
    // The literals below the level are free, but a model that keeps them true is cheaper: on instances
    // whose soft clauses can all hold together it is optimal at once, instead of after a level per weight.
    oracle_.keep_preferring(lit);
  }
  objective_.heaviest = std::max(objective_.heaviest, objective_.weights.at(lit));
  return added;
}

}  // namespace molvane
