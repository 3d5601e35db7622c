#include "exact_solver/core_guided/linear_search_beside.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

LinearSearchBeside::LinearSearchBeside(const maxsat::Instance& instance, std::vector<std::size_t> counted,
                                       const std::atomic<bool>& stop_requested, maxsat::Assignment start)
    : instance_(instance),
      counted_(std::move(counted)),
      start_(std::move(start)),
      oracle_(std::make_unique<SatOracle>(stop_requested, instance.num_vars)) {
  oracle_->also_stop_on(&stopping_);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: nothing is ever published, and the core-guided search goes on alone.
  }
}

void LinearSearchBeside::bound_by_incumbent(int violations) {
  int known = incumbent_bound_.load(std::memory_order_relaxed);
  while (violations < known && !incumbent_bound_.compare_exchange_weak(known, violations)) {
  }
}

void LinearSearchBeside::stop() {
  stopping_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

LinearSearchBesideStatistics LinearSearchBeside::statistics() const {
  return {.solves = solves_, .models_published = models_.published(), .refuted = refuted_at_most() >= 0};
}

void LinearSearchBeside::run() {
  const maxsat::QuietPhases quiet;  // a stop request finds the main search's phase
  try {
    if (load()) search();
  } catch (...) {
    // Out of memory: the core-guided search does without it.
  }
}

// The hard clauses, and for each counted clause a literal that is true when it is violated: the clause's
// negated literal for a unit, a fresh variable added to it for a longer one. False when stopped first.
bool LinearSearchBeside::load() {
  maxsat::StopPoll stop_poll(maxsat::poll_interval::kCostlyStep, [this] { return stopping(); });
  for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
    if (stop_poll()) return false;
    if (instance_.is_hard(i)) oracle_->add_clause(instance_.clause(i));
  }
  std::vector<int> relaxed;
  for (const std::size_t i : counted_) {
    const std::span<const int> lits = instance_.clause(i);
    if (lits.size() == 1) {
      violations_.push_back(-lits[0]);
      continue;
    }
    const int violated = oracle_->new_var();
    relaxed.assign(lits.begin(), lits.end());
    relaxed.push_back(violated);
    oracle_->add_clause(relaxed);
    oracle_->keep_preferring(-violated);  // set only when the clause forces it
    violations_.push_back(violated);
  }
  return !stopping();
}

// Each model found bounds the next question by its violations; a refuted question ends the search, and so
// does one that would need too large a counter (left to the cores).
void LinearSearchBeside::search() {
  if (!start_.empty()) oracle_->prefer(start_);
  while (!stopping()) {
    const int allowed = violations_allowed();
    if (allowed < 0) return;  // the incumbent violates nothing: the main search has its optimum
    const std::optional<int> at_most_allowed = assumption_for(allowed);
    if (!at_most_allowed) return;
    ++solves_;
    const std::span<const int> assumed =
        *at_most_allowed != 0 ? std::span<const int>(&*at_most_allowed, 1) : std::span<const int>();
    switch (oracle_->solve(assumed)) {
      case SatResult::satisfiable: {
        const maxsat::Assignment model = oracle_->model(instance_.num_vars);
        own_bound_ = violated_by(model) - 1;
        models_.publish(model);
        oracle_->prefer(model);
        break;
      }
      case SatResult::unsatisfiable:
        // Without a bound the hard clauses themselves are refuted, which the main search finds out too.
        if (*at_most_allowed != 0) refute(allowed);
        return;
      case SatResult::unknown:
        return;
    }
  }
}

int LinearSearchBeside::violations_allowed() const {
  return std::min(own_bound_, incumbent_bound_.load(std::memory_order_relaxed));
}

// The literal to assume for "at most `allowed` violations": 0 when every model allows that many, nothing
// when the counter would grow too large.
std::optional<int> LinearSearchBeside::assumption_for(int allowed) {
  if (static_cast<std::size_t>(allowed) >= violations_.size()) return 0;
  if (!counter_fits(violations_.size(), allowed + 1)) return std::nullopt;
  if (!counter_) counter_ = std::make_unique<ViolationCounter>(violations_);
  return counter_->at_most(*oracle_, allowed);
}

// The counted clauses the model violates, from the instance's literals (the violation literals may be true
// where the clause holds).
int LinearSearchBeside::violated_by(const maxsat::Assignment& model) const {
  int violated = 0;
  for (const std::size_t i : counted_) violated += maxsat::clause_holds(instance_.clause(i), model) ? 0 : 1;
  return violated;
}

// Released after the models, so that the main loop, reading it first, then finds the model it bounds.
void LinearSearchBeside::refute(int allowed) {
  assert(oracle_->last_result() == SatResult::unsatisfiable);  // never a solve a stop cut short
  refuted_at_most_.store(allowed, std::memory_order_release);
  refuted_flag_.store(true, std::memory_order_release);
}

}  // namespace molvane
