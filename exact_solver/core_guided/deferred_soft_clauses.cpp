#include "exact_solver/core_guided/deferred_soft_clauses.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

std::vector<DeferredSoftClauses::Held> DeferredSoftClauses::take_falsified(
    const maxsat::Instance& instance, const std::function<bool(int)>& is_true) {
  std::vector<Held> taken;
  std::size_t kept = 0;
  for (const Held& held : held_) {
    const std::span<const int> lits = instance.clause(held.clause);
    if (std::none_of(lits.begin(), lits.end(), is_true))
      taken.push_back(held);
    else
      held_[kept++] = held;
  }
  held_.resize(kept);
  if (2 * kept < held_.capacity()) held_.shrink_to_fit();
  return taken;
}

std::optional<SearchRoom> room_when_deferring(const maxsat::Instance& instance,
                                              const maxsat::Assignment& model, std::size_t from) {
  const SearchRoom whole = room_to_search(instance);
  const auto with_selector = static_cast<std::size_t>(whole.named - instance.num_vars);
  if (with_selector < from) return std::nullopt;
  std::size_t falsified = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (instance.is_hard(i) || instance.clause(i).size() < 2) continue;
    falsified += maxsat::clause_holds(instance.clause(i), model) ? 0 : 1;
  }
  if (falsified == with_selector) return std::nullopt;
  constexpr std::size_t kMost = INT_MAX - 1;
  const std::size_t named = std::min(static_cast<std::size_t>(instance.num_vars) + falsified, kMost);
  // CaDiCaL's tables double from the room made here as the clauses come in: made so that a doubling lands
  // on the room the whole set-up takes, not on nearly twice that, when they all come in.
  std::int64_t entries = std::int64_t{whole.named} + whole.after + 1;
  const auto least = static_cast<std::int64_t>(named) + 1;
  while (entries > 2 * least) entries = (entries + 1) / 2;
  const std::int64_t after = std::clamp<std::int64_t>(entries - least, 0, static_cast<std::int64_t>(named));
  return SearchRoom{static_cast<int>(named), static_cast<int>(after)};
}

namespace {

// How many of the waiting clauses a model falsifies come in at once: a share of the objective. The solver's
// next model, sought from the incumbent, falsifies only some of the rest, so that in batches far fewer come
// in (random Max-2-SAT, 1M variables: 0.6M of 3.1M, against 1.3M all at once) and the cores come faster.
std::size_t deferred_batch(std::size_t objective_literals, std::size_t least) {
  constexpr std::size_t kShare = 4;
  return std::max(least, objective_literals / kShare);
}

// An entry (selector 0, none yet) for the first copy of each clause with copies among `taken`: only these
// need their selector looked up again. On instances with few copies, an entry for each of the millions of
// clauses the last round brings in would cost more memory than their clauses in the SAT solver.
std::unordered_map<std::size_t, int> shared_selectors(const std::vector<DeferredSoftClauses::Held>& taken) {
  std::unordered_map<std::size_t, int> shared;
  for (const DeferredSoftClauses::Held& held : taken)
    if (held.first_copy != held.clause) shared.emplace(held.first_copy, 0);
  return shared;
}

}  // namespace

// The waiting soft clauses that the SAT solver's last model falsifies join the objective (and the focus, as
// every objective literal a model falsifies does), a batch of them at a time. After the models allowed one
// after the other without a core between them, all that it falsifies come in, and the rest go in behind
// the guard. Returns the heaviest falsified one's weight, 0 for none. The rest wait on, also those a stop
// request leaves, so that a search run again later still sees them; the model ends no level while it
// falsifies any.
Cost CoreGuidedSearch::load_deferred_falsified() {
  if (deferred_soft_.empty()) return 0;
  const auto is_true = [this](int lit) { return oracle_.value(lit); };
  std::vector<DeferredSoftClauses::Held> taken = deferred_soft_.take_falsified(instance_, is_true);
  if (taken.empty()) return 0;
  ++statistics_.deferred_rounds;
  const bool last_round = deferred_soft_.count_round(statistics_.cores) >= options_.most_deferred_rounds;
  const std::vector<std::uint8_t> falsified(taken.size(), 1);
  const std::size_t batch =
      last_round ? taken.size() : deferred_batch(objective_.literals.size(), options_.least_deferred_batch);
  const Cost heaviest = load_deferred(taken, falsified, batch);
  if (last_round && deferred_soft_.guard() == 0 && !context_.stopping()) guard_deferred();
  // The next model is sought from the incumbent, which satisfies what still waits, rather than from the
  // solver's own last phases, which falsified what just came in: fewer of the rest come in with it.
  if (context_.incumbent.has_model()) oracle_.prefer(context_.incumbent.model());
  return heaviest;
}

// `taken` into the solver, up to `batch` of them (the rest wait on), each with its selector in the
// objective; those `falsified` marks join the focus. Returns the heaviest of those one's weight.
Cost CoreGuidedSearch::load_deferred(std::vector<DeferredSoftClauses::Held>& taken,
                                     const std::vector<std::uint8_t>& falsified, std::size_t batch) {
  std::unordered_map<std::size_t, int> selector_of = shared_selectors(taken);  // by first copy
  std::vector<int> with_selector;
  Cost heaviest = 0;
  for (std::size_t k = 0; k < taken.size(); ++k) {
    if (stopping_at(k) || k == batch) {
      for (; k < taken.size(); ++k) deferred_soft_.hold(taken[k]);
      break;
    }
    const std::span<const int> lits = instance_.clause(taken[k].clause);
    const auto shared = selector_of.find(taken[k].first_copy);
    int selector = shared == selector_of.end() ? 0 : shared->second;
    if (selector == 0) {
      selector = oracle_.new_var();
      with_selector.assign(lits.begin(), lits.end());
      with_selector.push_back(-selector);
      oracle_.add_clause(with_selector);
      if (shared != selector_of.end()) shared->second = selector;
    }
    add_objective_term(selector, instance_.weights[taken[k].clause]);
    ++statistics_.deferred_loaded;
    if (!falsified[k]) continue;
    assumptions_.add_to_focus(selector);
    heaviest = std::max(heaviest, objective_.weights.at(selector));
  }
  return heaviest;
}

// The clauses that still wait, each behind the one guard literal rather than a selector of its own: a
// clause in the solver, but no variable and no objective literal (on millions of clauses, most of the
// memory). Assumed in every solve, the guard makes every model satisfy them all, so that no more come in.
// Left unfinished by a stop request, the guard is never assumed and its clauses never bind.
void CoreGuidedSearch::guard_deferred() {
  const int guard = oracle_.new_var();
  std::vector<int> guarded;
  const std::vector<DeferredSoftClauses::Held>& held = deferred_soft_.held();
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (stopping_at(k)) return;
    if (held[k].first_copy != held[k].clause) continue;  // the same literals as its first copy
    const std::span<const int> lits = instance_.clause(held[k].clause);
    guarded.assign(lits.begin(), lits.end());
    guarded.push_back(-guard);
    oracle_.add_clause(guarded);
  }
  deferred_soft_.guard_with(guard);
  statistics_.deferred_guarded = held.size();
}

// A core that needs the guard says nothing of the instance's soft clauses: the guarded clauses are retired
// (the guard made false for good) and come in one by one, as objective literals. False when the last
// solve's refutation did not need the guard.
bool CoreGuidedSearch::drop_deferred_guard() {
  int guard = deferred_soft_.guard();
  if (guard == 0 || oracle_.core(std::span<const int>(&guard, 1)).empty()) return false;
  deferred_soft_.guard_with(0);
  oracle_.add_clause(std::vector<int>{-guard});
  std::vector<DeferredSoftClauses::Held> taken = deferred_soft_.take_all();
  load_deferred(taken, std::vector<std::uint8_t>(taken.size(), 0), taken.size());
  return true;
}

}  // namespace molvane
