#include "libmolvane/incremental_solver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "exact_solver/pre_search/before_search.h"
#include "exact_solver/pre_search/settle_and_search.h"
#include "exact_solver/sat/sat_oracle.h"
#include "exact_solver/shared_state/answer_status.h"
#include "exact_solver/shared_state/engine_options.h"
#include "exact_solver/shared_state/engines.h"
#include "exact_solver/shared_state/incumbent.h"
#include "exact_solver/shared_state/search_context.h"
#include "libmolvane/terminate_watch.h"

namespace molvane::library {

namespace {

// Proofs kept for later solves: enough for a few alternating assumption sets, while checking the models
// against each new problem stays cheap next to a search.
constexpr std::size_t kKeptProofs = 8;

// A weight above the instance's largest soft weight goes in as several soft clauses that add up to it.
void add_soft_clause(maxsat::Instance& instance, int lit, std::uint64_t weight) {
  while (weight > 0) {
    const std::uint64_t part = std::min<std::uint64_t>(weight, maxsat::kMaxSoftWeight);
    instance.add_clause(std::span<const int>(&lit, 1), part);
    weight -= part;
  }
}

bool includes(const std::vector<int>& sorted, const std::vector<int>& sorted_part) {
  return std::includes(sorted.begin(), sorted.end(), sorted_part.begin(), sorted_part.end());
}

}  // namespace

// The environment is read once per solver, as the program reads it once per run. A library prints nothing:
// values that are not valid are ignored, as the program ignores them after its warning.
IncrementalSolver::IncrementalSolver() {
  std::vector<std::string> ignored_warnings;
  options_ = engine_options_from(std::getenv, ignored_warnings);
}

IncrementalSolver::~IncrementalSolver() = default;

void IncrementalSolver::add_hard(std::int32_t lit_or_zero) {
  if (lit_or_zero == INT32_MIN) return mark_misused();
  if (lit_or_zero != 0) {
    open_clause_.push_back(variables_.internal(lit_or_zero));
    return;
  }
  if (open_clause_.empty()) {
    empty_clause_ = true;
    return;
  }
  hard_.add_clause(open_clause_, maxsat::kHardWeight);
  open_clause_.clear();
}

void IncrementalSolver::add_soft_literal(std::int32_t lit, std::uint64_t weight) {
  if (!is_literal(lit)) return mark_misused();
  const int internal = variables_.internal(lit);
  const auto var = static_cast<std::size_t>(std::abs(internal));
  if (cost_if_true_.size() <= var) {
    cost_if_true_.resize(var + 1, 0);
    cost_if_false_.resize(var + 1, 0);
  }
  std::uint64_t& cost = (internal > 0 ? cost_if_true_ : cost_if_false_)[var];
  // A lighter objective may undercut what earlier solves proved.
  if (weight < cost) proofs_.clear();
  cost = weight;
}

void IncrementalSolver::assume(std::int32_t lit) {
  if (!is_literal(lit)) return mark_misused();
  assumptions_.push_back(variables_.internal(lit));
}

SolveCode IncrementalSolver::solve() {
  std::vector<int> assumptions = std::move(assumptions_);
  assumptions_.clear();
  std::sort(assumptions.begin(), assumptions.end());
  assumptions.erase(std::unique(assumptions.begin(), assumptions.end()), assumptions.end());
  model_.clear();
  reuse_ = Reuse{};
  lower_bound_ = 0;
  failed_.clear();
  if (misused_ || !open_clause_.empty()) return last_code_ = SolveCode::unsupported;
  if (empty_clause_) {
    lower_bound_.reset();
    return last_code_ = SolveCode::no_model;
  }
  stop_.store(false);
  try {
    run_with_terminate_polled([&] { last_code_ = search(assumptions); }, terminate_, stop_);
  } catch (const std::exception&) {
    // Out of memory, most likely: what is known is still true.
    last_code_ = model_.empty() ? SolveCode::interrupted_without_model : SolveCode::interrupted_with_model;
  }
  if (last_code_ == SolveCode::optimum) lower_bound_ = cost_;
  if (last_code_ == SolveCode::no_model) lower_bound_.reset();
  return last_code_;
}

// The hard clauses, the assumptions as hard unit clauses, and each soft literal as a soft unit clause of its
// negation; every variable given so far is one of the instance's.
maxsat::Instance IncrementalSolver::problem(const std::vector<int>& assumptions) const {
  maxsat::Instance instance = hard_;
  for (int lit : assumptions) instance.add_clause(std::span<const int>(&lit, 1), maxsat::kHardWeight);
  for (std::size_t var = 1; var < cost_if_true_.size(); ++var) {
    const int lit = static_cast<int>(var);
    add_soft_clause(instance, -lit, cost_if_true_[var]);
    add_soft_clause(instance, lit, cost_if_false_[var]);
  }
  instance.num_vars = variables_.size();
  return instance;
}

SolveCode IncrementalSolver::search(const std::vector<int>& assumptions) {
  maxsat::Instance instance = problem(assumptions);
  // The check of every model offered asks the stop flag too: on a large formula it takes longer than the
  // terminate callback's caller may wait.
  Incumbent incumbent(instance, [this] { return stop_.load(std::memory_order_relaxed); });
  offer_kept_models(incumbent);
  reuse_.model = incumbent.has_model();

  SearchContext context{instance, incumbent, stop_};
  context.options = options_;
  if (const std::optional<Cost> bound = kept_lower_bound(assumptions)) {
    context.bounds.raise_lower_bound(*bound);
    reuse_.lower_bound = true;
  }
  // The program's path, but for the check of the hard clauses, which the SAT solver kept between solves
  // makes (naming the assumptions a refutation needs).
  const Engine engine = [this](SearchContext& part) {
    reuse_.searched = true;
    return solve_with_best_engine(part);
  };
  std::optional<maxsat::Assignment> greedy;
  // The check on the kept SAT solver, for a problem without a known model: the code when it ends the solve.
  const auto check_kept = [&]() -> std::optional<SolveCode> {
    const std::optional<SolveCode> code = check_hard_clauses(assumptions, incumbent, greedy);
    if (code && *code != SolveCode::no_model) lower_bound_ = context.bounds.lower();
    return code;
  };
  EngineResult result = EngineResult::gave_up;
  try {
    // A stop requested already ends the passes for free models at once, while the kept SAT solver often
    // answers before it looks at the flag: a model is worth more to the caller than none. (After a stop
    // in the greedy pass the instance is no longer whole, and no model is checked against it.)
    if (stop_.load() && !incumbent.has_model()) {
      if (const std::optional<SolveCode> code = check_kept()) return *code;
    }
    std::optional<EngineResult> settled = settle_with_free_models(context, &instance, greedy);
    if (!settled && !incumbent.has_model()) {
      if (const std::optional<SolveCode> code = check_kept()) return *code;
      // Its model may be the optimum the free bound allows.
      if (incumbent.cost() == context.bounds.lower()) settled = EngineResult::optimum_proved;
    }
    ComponentCounts split;
    result = settled ? *settled : search_after_free_models(context, greedy, engine, &split);
    reuse_.parts = split.components;
    reuse_.parts_settled = split.settled_components;
  } catch (const std::exception& error) {
    context.failure = std::string("search stopped: ") + error.what();
  }
  std::string problem_found;
  const maxsat::Status status = answer_status(result, context, problem_found);
  // A search that found something amiss proved nothing.
  if (problem_found.empty()) lower_bound_ = context.bounds.lower();
  if (incumbent.has_model()) {
    model_ = incumbent.model();
    cost_ = incumbent.cost();
  }
  // A bound is kept only from a search that found nothing amiss.
  if (problem_found.empty())
    keep_proof(assumptions, context.bounds.lower(), incumbent.has_model() ? &model_ : nullptr);
  switch (status) {
    case maxsat::Status::optimum:
      return SolveCode::optimum;
    case maxsat::Status::unsatisfiable:
      // Refuted by an engine, which names no assumptions: any of them may have been needed.
      failed_ = assumptions;
      return SolveCode::no_model;
    case maxsat::Status::satisfiable:
    case maxsat::Status::unknown:
      break;
  }
  return model_.empty() ? SolveCode::interrupted_without_model : SolveCode::interrupted_with_model;
}

// Settles whether the hard clauses and the assumptions have a model, on the SAT solver kept from earlier
// solves; its model, when there is one, becomes the incumbent. Returns the code when nothing is left to do.
std::optional<SolveCode> IncrementalSolver::check_hard_clauses(
    const std::vector<int>& assumptions, Incumbent& incumbent,
    const std::optional<maxsat::Assignment>& greedy) {
  if (!hard_oracle_) {
    hard_oracle_ = std::make_unique<SatOracle>(stop_, 0);
    // This solver lives from solve to solve: a solve thread of its own would outlive ipamir_solve, and
    // one a stop left running would go on searching between calls.
    hard_oracle_->watch_solves_from(SIZE_MAX);
  }
  while (hard_oracle_->max_var() < variables_.size()) hard_oracle_->new_var();
  for (; clauses_in_oracle_ < hard_.num_clauses(); ++clauses_in_oracle_)
    hard_oracle_->add_clause(hard_.clause(clauses_in_oracle_));
  // The greedy values (which falsify some hard clause) first, else those that make no soft literal true:
  // a model as cheap as comes for free.
  if (greedy) {
    hard_oracle_->prefer(*greedy);
  } else {
    std::vector<int> cheap;
    for (std::size_t var = 1; var < cost_if_true_.size(); ++var) {
      if (cost_if_true_[var] > cost_if_false_[var]) cheap.push_back(-static_cast<int>(var));
      if (cost_if_false_[var] > cost_if_true_[var]) cheap.push_back(static_cast<int>(var));
    }
    hard_oracle_->prefer_literals(cheap);
  }
  switch (hard_oracle_->solve(assumptions)) {
    case SatResult::unsatisfiable:
      failed_ = hard_oracle_->core(assumptions);
      std::sort(failed_.begin(), failed_.end());
      return SolveCode::no_model;
    case SatResult::unknown:
      return SolveCode::interrupted_without_model;
    case SatResult::satisfiable:
      break;
  }
  incumbent.offer(hard_oracle_->model(variables_.size()));
  return std::nullopt;
}

// The models of earlier solves, latest first, each padded with false for the variables given since.
void IncrementalSolver::offer_kept_models(Incumbent& incumbent) {
  maxsat::Assignment padded;
  for (auto proof = proofs_.rbegin(); proof != proofs_.rend(); ++proof) {
    if (proof->model.empty()) continue;
    padded = proof->model;
    padded.resize(static_cast<std::size_t>(variables_.size()) + 1, 0);
    incumbent.offer(padded);
  }
}

// The best bound proven under a part of these assumptions.
std::optional<Cost> IncrementalSolver::kept_lower_bound(const std::vector<int>& sorted_assumptions) const {
  std::optional<Cost> best;
  for (const Proof& proof : proofs_) {
    if (!includes(sorted_assumptions, proof.assumptions)) continue;
    if (!best || proof.lower_bound > *best) best = proof.lower_bound;
  }
  return best;
}

void IncrementalSolver::keep_proof(std::vector<int> sorted_assumptions, Cost lower_bound,
                                   const maxsat::Assignment* model) {
  if (lower_bound == 0 && model == nullptr) return;  // nothing a later solve could use
  // The proof under the most assumptions goes first (the oldest of those): one under fewer holds for more
  // later problems, the one under none for all of them.
  if (proofs_.size() == kKeptProofs) {
    const auto least_general = std::max_element(
        proofs_.begin(), proofs_.end(),
        [](const Proof& a, const Proof& b) { return a.assumptions.size() < b.assumptions.size(); });
    proofs_.erase(least_general);
  }
  proofs_.push_back(Proof{std::move(sorted_assumptions), lower_bound, model ? *model : maxsat::Assignment{}});
}

std::optional<Cost> IncrementalSolver::objective() const {
  if (model_.empty()) return std::nullopt;
  return cost_;
}

bool IncrementalSolver::failed(std::int32_t lit) const {
  if (last_code_ != SolveCode::no_model || !is_literal(lit)) return false;
  const int var = variables_.find(lit < 0 ? -lit : lit);
  if (var == 0) return false;
  return std::binary_search(failed_.begin(), failed_.end(), lit < 0 ? -var : var);
}

bool IncrementalSolver::block_last_model() {
  if (model_.empty() || !open_clause_.empty()) return false;
  std::vector<int> other_model;
  for (std::size_t var = 1; var < model_.size(); ++var) {
    const int lit = static_cast<int>(var);
    other_model.push_back(model_[var] != 0 ? -lit : lit);
  }
  if (other_model.empty()) {
    empty_clause_ = true;  // the one assignment of no variables is excluded
  } else {
    hard_.add_clause(other_model, maxsat::kHardWeight);
  }
  return true;
}

std::int32_t IncrementalSolver::value(std::int32_t lit) const {
  if (model_.empty() || !is_literal(lit)) return 0;
  const int var = variables_.find(lit < 0 ? -lit : lit);
  if (var == 0 || static_cast<std::size_t>(var) >= model_.size()) return 0;
  const bool var_true = model_[static_cast<std::size_t>(var)] != 0;
  return var_true == (lit > 0) ? lit : -lit;
}

}  // namespace molvane::library
