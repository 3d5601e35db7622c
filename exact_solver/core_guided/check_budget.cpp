// The solves that minimisation makes on each core ("checks"), and the work they may take.
#include <chrono>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

constexpr std::int64_t kCheckConflicts = 1000;  // per check [5]
// A check that keeps its literal ends in a model, and on a formula of millions of clauses finding one means
// deciding most of its variables: hundreds of milliseconds per check, for nothing learnt. Refutations
// within the conflict budget of a check need far fewer decisions, so a decision budget cuts only the
// useless checks.
constexpr std::int64_t kCheckDecisions = 10 * kCheckConflicts;
// Minimisation may take this share of the work spent finding cores. Most of their checks find a model,
// which costs as much as a solve of the main search; unbounded, they took 3 to 6 times as long as the core
// search on instances with thousands of small cores (bench/core_guided/run.sh).
constexpr double kExtraSolveShare = 0.5;

}  // namespace

// The checks earn a share of the work the search did since the last core, so that where cores come cheaply,
// checks on them cannot take over. Work, not time: the same instance gets the same checks, the same cores
// and the same search on every run, however loaded the machine.
void CoreGuidedSearch::earn_check_work() {
  const std::int64_t now = oracle_.work_done();
  extra_solve_work_ += kExtraSolveShare * static_cast<double>(now - work_at_last_core_);
}

// A check, paid from the work budget, with the model it may find offered to the incumbent (checking a model
// against every clause can cost as much as the solve).
SatResult CoreGuidedSearch::extra_solve(std::span<const int> assumptions) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t work_before = oracle_.work_done();
  const SatResult result = oracle_.solve(assumptions, kCheckConflicts, kCheckDecisions);
  extra_solve_work_ -= static_cast<double>(oracle_.work_done() - work_before);
  if (result == SatResult::satisfiable) record_model();
  statistics_.extra_solve_seconds += seconds_since(start);
  return result;
}

bool CoreGuidedSearch::check_work_left() const { return !context_.stopping() && extra_solve_work_ > 0; }

}  // namespace molvane
