// What the search does with a core: shrink it, pay its minimum weight, and relax it with a totalizer.
#include <algorithm>
#include <chrono>

#include "core_guided_search.h"

namespace molvane {

namespace {

constexpr int kTrimRounds = 5;                     // [5]: re-solving on the core rarely helps more often
constexpr std::int64_t kMinimizeConflicts = 1000;  // per check while minimising a core [5]
constexpr std::size_t kMinimizeMaxCoreSize = 1000;
constexpr std::int64_t kExhaustConflicts = 1000;  // per check while exhausting a core [5]
// A check that keeps its literal ends in a model, and on a formula of millions of clauses finding one means
// deciding most of its variables: hundreds of milliseconds per check, for nothing learnt. Refutations
// within the conflict budget need far fewer decisions, so a decision budget cuts only the useless checks.
constexpr std::int64_t kCheckDecisions = 10 * kMinimizeConflicts;
// Minimisation and exhaustion together may take this share of the time spent finding cores. Most of their
// checks find a model, which costs as much as a solve of the main search; unbounded, they took 3 to 6 times
// as long as the core search on instances with thousands of small cores (bench/core_guided/run.sh).
constexpr double kExtraSolveShare = 0.5;

}  // namespace

// OLL [1, 2]: the core's lightest weight is unavoidable; every core literal gives up that much weight, and
// a totalizer over the core's violations lets the search pay again only for a second violation.
void CoreGuidedSearch::process_core(std::vector<int> core) {
  ++statistics_.cores;
  if (!delayed_.empty()) ++statistics_.cores_while_delayed;
  extra_solve_seconds_ += kExtraSolveShare * seconds_since(last_core_done_);
  trim_core(core);
  minimize_core(core);
  Cost weight = wght_.at(core[0]);
  for (int lit : core) weight = std::min(weight, wght_.at(lit));
  cost_ += weight;
  for (int lit : core) {
    wght_[lit] -= weight;
    if (sums_.contains(lit)) process_sum(lit, weight);
  }
  if (core.size() == 1)
    oracle_.add_unit(-core[0]);
  else
    relax_core(core, weight);
  report_lower_bound();
  last_core_done_ = std::chrono::steady_clock::now();
}

// [5]: solving again under the core alone often yields a smaller one. It is cheap (the solve ends in a
// conflict among the core's literals) and left out of the time budget. Cores CaDiCaL gives are seldom
// shrunk by it, but what the SAT solver learns in the solve speeds up the later ones.
void CoreGuidedSearch::trim_core(std::vector<int>& core) {
  for (int round = 0; round < kTrimRounds && core.size() > 1; ++round) {
    if (oracle_.solve(core) != SatResult::unsatisfiable) return;
    std::vector<int> smaller = oracle_.core(core);
    if (smaller.empty() || smaller.size() == core.size()) return;
    statistics_.trimmed_literals += core.size() - smaller.size();
    core = std::move(smaller);
  }
}

// A solve of minimisation or exhaustion, paid from their time budget, with the model it may find offered to
// the incumbent (checking a model against every clause can cost as much as the solve).
SatResult CoreGuidedSearch::extra_solve(std::span<const int> assumptions, std::int64_t conflict_budget) {
  const auto start = std::chrono::steady_clock::now();
  const SatResult result = oracle_.solve(assumptions, conflict_budget, kCheckDecisions);
  if (result == SatResult::satisfiable) record_model();
  const double spent = seconds_since(start);
  extra_solve_seconds_ -= spent;
  statistics_.extra_solve_seconds += spent;
  return result;
}

// [5]: deletion-based minimisation, each check under a conflict budget; a literal whose check runs out of
// budget (or finds a model) stays in the core, and so do those left when the time budget is spent.
void CoreGuidedSearch::minimize_core(std::vector<int>& core) {
  if (!options_.minimize_cores || core.size() <= 1 || core.size() > kMinimizeMaxCoreSize) return;
  const std::vector<int> candidates = core;
  for (int lit : candidates) {
    if (context_.stopping() || core.size() <= 1 || extra_solve_seconds_ <= 0) return;
    std::vector<int> without;
    for (int other : core)
      if (other != lit) without.push_back(other);
    if (without.size() == core.size()) continue;  // already dropped with an earlier core
    if (extra_solve(without, kMinimizeConflicts) != SatResult::unsatisfiable) continue;
    std::vector<int> smaller = oracle_.core(without);
    if (smaller.empty()) continue;
    statistics_.minimized_literals += core.size() - smaller.size();
    core = std::move(smaller);
  }
}

// Relaxes the core with a totalizer over its violations. At least one is already paid for; exhaustion may
// prove that more are unavoidable. The objective literal "no more violations than that" is held back until
// the next model [6], so that the search first collects cores that do not overlap.
void CoreGuidedSearch::relax_core(const std::vector<int>& core, Cost weight) {
  std::vector<int> violations;
  for (int lit : core) violations.push_back(-lit);
  totalizers_.push_back(std::make_unique<Totalizer>(oracle_, std::move(violations), 2));
  Totalizer& totalizer = *totalizers_.back();
  const int forced = exhaust_core(totalizer, weight);
  if (forced >= totalizer.size()) return;
  totalizer.extend(oracle_, forced + 1);
  const int lit = -totalizer.at_least(forced + 1);
  sums_[lit] = SumOutput{static_cast<int>(totalizers_.size()) - 1, forced + 1};
  delayed_.emplace_back(lit, weight);
}

// [5]: while "at most b violations" is refuted by the hard clauses alone, b+1 violations are unavoidable
// and each costs the core's weight again. Returns the number of violations proven unavoidable. Shares the
// time budget of minimisation: what it misses, the main search finds as cores on the totalizer.
int CoreGuidedSearch::exhaust_core(Totalizer& totalizer, Cost weight) {
  int forced = 1;
  while (forced < totalizer.size() && !context_.stopping() && extra_solve_seconds_ > 0) {
    totalizer.extend(oracle_, forced + 1);
    const int at_most_forced = -totalizer.at_least(forced + 1);
    const SatResult result = extra_solve(std::span<const int>(&at_most_forced, 1), kExhaustConflicts);
    if (result != SatResult::unsatisfiable) break;
    ++forced;
    ++statistics_.exhausted_violations;
    cost_ += weight;
  }
  return forced;
}

// The core held "fewer than k violations" of a totalizer; it gave up `weight`, which now goes to "fewer than
// k+1 violations" [1].
void CoreGuidedSearch::process_sum(int lit, Cost weight) {
  const SumOutput sum = sums_.at(lit);
  Totalizer& totalizer = *totalizers_[sum.totalizer];
  if (sum.k + 1 > totalizer.size()) return;
  totalizer.extend(oracle_, sum.k + 1);
  const int next = -totalizer.at_least(sum.k + 1);
  sums_[next] = SumOutput{sum.totalizer, sum.k + 1};
  delayed_.emplace_back(next, weight);
}

void CoreGuidedSearch::add_delayed_sums() {
  for (const auto& [lit, weight] : delayed_) add_objective_term(lit, weight);
  delayed_.clear();
}

}  // namespace molvane
