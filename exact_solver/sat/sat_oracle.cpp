#include "exact_solver/sat/sat_oracle.h"

#include <algorithm>
#include <cadical.hpp>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "exact_solver/sat/solve_thread.h"

namespace molvane {

namespace {

// Below this many literals CaDiCaL's longest stretches without a poll stay short: solves run on the
// calling thread, which saves a thread start on each of the thousands of small solves of a core-guided
// search.
constexpr std::size_t kLiteralsForWatchedSolve = std::size_t{1} << 20;
// How often a caller waiting for a solve on its own thread looks at the stop flag.
constexpr std::chrono::milliseconds kStopLookEvery{2};

// What CaDiCaL's tables hold once a variable `var` has been made: they double (a table of n entries holds
// variables up to n - 1) until it fits.
std::int64_t grown_capacity(std::int64_t capacity, int var) {
  if (capacity <= 0 || var <= capacity) return capacity;
  std::int64_t entries = capacity + 1;
  while (entries <= var) entries *= 2;
  return entries - 1;
}

}  // namespace

// Lets a SIGINT/SIGTERM end a long SAT call: CaDiCaL polls terminate() regularly during search, about once
// per decision, so the polls also count the decisions made.
struct SatOracle::StopPoller : CaDiCaL::Terminator {
  explicit StopPoller(const std::atomic<bool>& flag) : stop_requested(&flag) {}
  bool terminate() override {
    polls.store(polls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return (!deaf_to_stop && stop_requested->load(std::memory_order_relaxed)) ||
           (settled_elsewhere != nullptr && settled_elsewhere->load(std::memory_order_relaxed));
  }
  const std::atomic<bool>* stop_requested;
  const std::atomic<bool>* settled_elsewhere = nullptr;
  bool deaf_to_stop = false;  // tests only
  // Written by the solving thread alone, read by work_done() while a solve may still run.
  std::atomic<std::int64_t> polls{0};
};

// Counts conflicts: CaDiCaL offers every clause it learns, one per conflict, and is told not to send it.
struct SatOracle::ConflictCounter : CaDiCaL::Learner {
  bool learning(int /*size*/) override {
    conflicts.store(conflicts.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return false;
  }
  void learn(int /*lit*/) override {}
  std::atomic<std::int64_t> conflicts{0};
};

SatOracle::SatOracle(const std::atomic<bool>& stop_requested, int num_vars)
    : solver_(std::make_unique<CaDiCaL::Solver>()),
      poller_(std::make_unique<StopPoller>(stop_requested)),
      conflict_counter_(std::make_unique<ConflictCounter>()),
      max_var_(num_vars),
      watched_from_(kLiteralsForWatchedSolve) {
  solver_->set("quiet", 1);  // its messages would mix with the answer on standard output
  solver_->connect_terminator(poller_.get());
  solver_->connect_learner(conflict_counter_.get());
}

void SatOracle::reserve(int vars, int room_after) {
  assert(room_after <= vars);
  finish_abandoned_solve();
  if (vars <= 0) return;
  // CaDiCaL's tables, grown past their size, double: from half of vars + room_after they come out at
  // vars + room_after, with the variables up to vars made.
  const bool fresh = literals_added_ == 0 && solver_->vars() == 0;
  if (room_after > 0 && fresh) {
    const int half = static_cast<int>((static_cast<std::int64_t>(vars) + room_after + 1) / 2);
    solver_->reserve(half);
    capacity_ = half;
  } else if (fresh) {
    capacity_ = vars;
  }
  solver_->reserve(vars);
  capacity_ = grown_capacity(capacity_, vars);
}

int SatOracle::new_var() {
  ++max_var_;
  if (capacity_ > 0 && max_var_ > capacity_ && !abandoned_ && literals_added_ >= watched_from_)
    grow_watching_stop();
  return max_var_;
}

// The copy of every table CaDiCaL keeps per variable: hundreds of megabytes on millions of variables.
void SatOracle::grow_watching_stop() {
  capacity_ = grown_capacity(capacity_, max_var_);
  const int vars = max_var_;
  try {
    if (!solve_thread_) solve_thread_ = std::make_unique<SolveThread>();
    solve_thread_->start([this, vars] {
      solver_->reserve(vars);
      return 0;
    });
  } catch (const std::system_error&) {
    solver_->reserve(vars);
    return;
  }
  abandoned_ = !solve_thread_->wait(*poller_->stop_requested, kStopLookEvery);
}

SatOracle::~SatOracle() {
  if (abandoned_) solve_thread_->finish();
  solver_->disconnect_learner();
  solver_->disconnect_terminator();
}

// A conflict costs about as much as ten decisions: CaDiCaL's default search makes several decisions per
// conflict, and each conflict adds an analysis and a backjump.
std::int64_t SatOracle::work_done() const {
  constexpr std::int64_t kDecisionsPerConflict = 10;
  return conflict_counter_->conflicts.load(std::memory_order_relaxed) +
         poller_->polls.load(std::memory_order_relaxed) / kDecisionsPerConflict;
}

void SatOracle::stop_on(const std::atomic<bool>& stop_requested) {
  finish_abandoned_solve();
  poller_->stop_requested = &stop_requested;
}

void SatOracle::keep_solver_deaf_to_stop() {
  finish_abandoned_solve();
  poller_->deaf_to_stop = true;
}

void SatOracle::also_stop_on(const std::atomic<bool>* settled_elsewhere) {
  finish_abandoned_solve();
  poller_->settled_elsewhere = settled_elsewhere;
}

namespace {

[[maybe_unused]] bool literals_within(std::span<const int> lits, int max_var) {
  return std::all_of(lits.begin(), lits.end(),
                     [max_var](int lit) { return lit != 0 && std::abs(lit) <= max_var; });
}

}  // namespace

void SatOracle::add_clause(std::span<const int> clause) {
  assert(literals_within(clause, max_var_));
  literals_added_ += clause.size();
  if (abandoned_) {
    // Kept for when the solve left running has ended: a search stopped in the middle of a step (a core's
    // totalizer) finishes the step without waiting for the solver.
    deferred_clauses_.insert(deferred_clauses_.end(), clause.begin(), clause.end());
    deferred_clauses_.push_back(0);
    return;
  }
  for (int lit : clause) solver_->add(lit);
  solver_->add(0);
}

namespace {

int clamped(std::int64_t budget) { return budget > INT32_MAX ? INT32_MAX : static_cast<int>(budget); }

}  // namespace

SatResult SatOracle::solve(std::span<const int> assumptions, std::int64_t conflict_budget,
                           std::int64_t decision_budget) {
  assert(literals_within(assumptions, max_var_));
  finish_abandoned_solve();
  for (int lit : assumptions) solver_->assume(lit);
  if (conflict_budget >= 0) solver_->limit("conflicts", clamped(conflict_budget));
  if (decision_budget >= 0) solver_->limit("decisions", clamped(decision_budget));
  last_result_ = SatResult::unknown;
  const std::optional<int> status =
      literals_added_ < watched_from_ ? solver_->solve() : solve_watching_stop();
  if (!status) return SatResult::unknown;
  forget_preferences();
  if (*status == 10) last_result_ = SatResult::satisfiable;
  if (*status == 20) last_result_ = SatResult::unsatisfiable;
  return last_result_;
}

std::optional<int> SatOracle::solve_watching_stop() {
  try {
    if (!solve_thread_) solve_thread_ = std::make_unique<SolveThread>();
    solve_thread_->start([this] { return solver_->solve(); });
  } catch (const std::system_error&) {
    return solver_->solve();  // no thread to be had: solved here, as small formulas are
  }
  const std::optional<int> status = solve_thread_->wait(*poller_->stop_requested, kStopLookEvery);
  abandoned_ = !status;
  return status;
}

void SatOracle::finish_abandoned_solve() {
  if (!abandoned_) return;
  abandoned_ = false;
  solve_thread_->finish();
  forget_preferences();
  for (int lit : deferred_clauses_) solver_->add(lit);
  for (int lit : deferred_phases_) solver_->phase(lit);
  deferred_clauses_ = {};
  deferred_phases_ = {};
}

void SatOracle::forget_preferences() {
  for (int var = 1; var <= preferred_vars_; ++var) restore_phase(var);
  for (int lit : preferred_lits_)
    if (std::abs(lit) > preferred_vars_) restore_phase(std::abs(lit));
  preferred_vars_ = 0;
  preferred_lits_.clear();
}

bool SatOracle::value(int lit) {
  finish_abandoned_solve();
  return solver_->val(lit) > 0;
}

maxsat::Assignment SatOracle::model(int num_vars) {
  finish_abandoned_solve();
  maxsat::Assignment assignment(static_cast<std::size_t>(num_vars) + 1, 0);
  for (int var = 1; var <= num_vars; ++var) assignment[var] = solver_->val(var) > 0 ? 1 : 0;
  return assignment;
}

std::vector<int> SatOracle::core(std::span<const int> assumptions) {
  assert(last_result_ == SatResult::unsatisfiable);
  finish_abandoned_solve();
  std::vector<int> failed;
  for (int lit : assumptions)
    if (solver_->failed(lit)) failed.push_back(lit);
  return failed;
}

void SatOracle::prefer(const maxsat::Assignment& model) {
  finish_abandoned_solve();
  for (int var = 1; var < static_cast<int>(model.size()); ++var) {
    const int kept = kept_literal(var);
    solver_->phase(kept != 0 ? kept : model[var] ? var : -var);
  }
  preferred_vars_ = static_cast<int>(model.size()) - 1;
}

void SatOracle::keep_preferring(int lit) {
  assert(lit != 0 && std::abs(lit) <= max_var_);
  const auto var = static_cast<std::size_t>(std::abs(lit));
  if (var >= kept_.size()) kept_.resize(std::max(var + 1, kept_.size() + kept_.size() / 2), 0);
  kept_[var] = lit > 0 ? 1 : -1;
  if (abandoned_)
    deferred_phases_.push_back(lit);
  else
    solver_->phase(lit);
}

void SatOracle::restore_phase(int var) {
  const int kept = kept_literal(var);
  if (kept != 0)
    solver_->phase(kept);
  else
    solver_->unphase(var);
}

void SatOracle::prefer_literals(std::span<const int> lits) {
  finish_abandoned_solve();
  for (int lit : lits) solver_->phase(lit);
  preferred_lits_.insert(preferred_lits_.end(), lits.begin(), lits.end());
}

}  // namespace molvane
