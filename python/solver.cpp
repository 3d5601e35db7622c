/*
 * Keeps a caller's formula in step with a MaxSAT library behind the IPAMIR interface. The caller's
 * variables get consecutive library numbers as they first appear, and helper variables draw on the
 * same counter, so large or sparse indices cost little. Soft clauses are stored twice: as given,
 * for `falsified`, and encoded as weighted literals in the library. A solve copies values, cost,
 * bound and core out at its end, and later queries read these copies.
 */
#include "python/solver.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "molvane/ipamir.h"

namespace molvane::python {

namespace {

constexpr std::int64_t kLargestVariable = INT32_MAX;

// Callers check the whole span before using it, so a bad literal leaves no half-added clause.
// Comparing without negating keeps the smallest 64-bit value from overflowing.
void check_literals(std::span<const std::int64_t> lits) {
  for (const std::int64_t lit : lits) {
    if (lit == 0) throw std::invalid_argument("0 is not a literal");
    if (lit < -kLargestVariable || lit > kLargestVariable)
      throw std::invalid_argument("literal " + std::to_string(lit) + " beyond the largest variable 2^31-1");
  }
}

// What the terminate callback asks: the caller's stop flag and the deadline.
struct StopWhen {
  const std::atomic<bool>& stop;
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

int should_stop(void* state) {
  const auto& when = *static_cast<const StopWhen*>(state);
  // Relaxed order is enough: the flag carries no other data with it.
  if (when.stop.load(std::memory_order_relaxed)) return 1;
  return when.deadline && std::chrono::steady_clock::now() >= *when.deadline ? 1 : 0;
}

}  // namespace

Solver::Solver() : handle_(ipamir_init()) {
  if (handle_ == nullptr) throw std::bad_alloc();
}

Solver::~Solver() { ipamir_release(handle_); }

// With five variables in use, a caller's new variable 900 becomes 6, and a relaxation variable
// after it 7.
std::int32_t Solver::new_solver_variable() {
  if (solver_variables_ == INT32_MAX) throw std::length_error("more than 2^31-1 variables");
  return ++solver_variables_;
}

// The library's literal for the caller's, numbering its variable if it is new.
std::int32_t Solver::solver_literal(std::int64_t lit) {
  const auto var = static_cast<std::int32_t>(lit < 0 ? -lit : lit);
  auto place = solver_variable_.find(var);
  if (place == solver_variable_.end()) {
    place = solver_variable_.emplace(var, new_solver_variable()).first;
    // Only the caller's variables widen the model, so hidden ones do not show up in it.
    width_ = std::max(width_, var);
  }
  return lit < 0 ? -place->second : place->second;
}

std::int32_t Solver::hidden_variable() { return new_solver_variable(); }

void Solver::add_hard(std::span<const std::int32_t> lits) {
  for (const std::int32_t lit : lits) ipamir_add_hard(handle_, lit);
  // A zero ends the clause; an empty span sends just the zero, which is the empty clause.
  ipamir_add_hard(handle_, 0);
}

void Solver::add_clause(std::span<const std::int64_t> lits) {
  check_literals(lits);
  std::vector<std::int32_t> clause;
  clause.reserve(lits.size());
  for (const std::int64_t lit : lits) clause.push_back(solver_literal(lit));
  add_hard(clause);
}

// A unit clause (l) is the soft literal -l, whose weight a repeat of the clause adds to (as the programs
// read a file: the free lower bound then sees the whole price of l, which a relaxation variable would hide
// from it); any other clause C, and a repeat whose sum would pass 2^64-1, gets a relaxation variable r with
// r <-> not C: r costs the weight, and being defined by the caller's variables it makes every model's cost
// exact (not only an optimal one's) and adds no models of its own.
std::size_t Solver::add_soft(std::span<const std::int64_t> lits, std::uint64_t weight) {
  check_literals(lits);
  std::vector<std::int32_t> clause;
  clause.reserve(lits.size() + 1);
  for (const std::int64_t lit : lits) clause.push_back(solver_literal(lit));
  // Stored as given, before sorting and removing repeats. `soft_begin_` has one entry more than
  // there are clauses: after an end of 3, a clause of two literals appends 5.
  soft_lits_.insert(soft_lits_.end(), lits.begin(), lits.end());
  soft_begin_.push_back(soft_lits_.size());
  soft_weights_.push_back(weight);
  std::sort(clause.begin(), clause.end());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
  // A free clause keeps its position for the caller, but the library is told nothing of its
  // weight.
  if (weight == 0) return soft_weights_.size() - 1;
  if (clause.size() == 1) {
    const auto [place, first] = soft_literals_.try_emplace(-clause[0], 0);
    // The library is given the total, not the increase: (5) with weight 3 and again with 4 passes
    // 3, then 7.
    if (first || place->second <= UINT64_MAX - weight) {
      place->second += weight;
      ipamir_add_soft_lit(handle_, -clause[0], place->second);
      return soft_weights_.size() - 1;
    }
  }
  const std::int32_t relax = hidden_variable();
  // For (1 2) this adds (-r -1), (-r -2) and then (1 2 r). An empty clause leaves only (r), so its
  // weight is charged in every model.
  for (const std::int32_t lit : clause) add_hard(std::vector<std::int32_t>{-relax, -lit});
  clause.push_back(relax);
  add_hard(clause);
  soft_literals_.emplace(relax, weight);
  ipamir_add_soft_lit(handle_, relax, weight);
  return soft_weights_.size() - 1;
}

void Solver::cover_variables(std::int32_t width) { width_ = std::max(width_, width); }

Status Solver::solve(std::span<const std::int64_t> assumptions,
                     std::optional<std::chrono::steady_clock::time_point> deadline,
                     const std::atomic<bool>& stop) {
  check_literals(assumptions);
  std::vector<std::int32_t> solver_assumptions;
  solver_assumptions.reserve(assumptions.size());
  // An assumption may name a new variable, which gets its number here and so has a value in the
  // answer.
  for (const std::int64_t lit : assumptions) solver_assumptions.push_back(solver_literal(lit));
  for (const std::int32_t lit : solver_assumptions) ipamir_assume(handle_, lit);
  StopWhen when{stop, deadline};
  ipamir_set_terminate(handle_, &when, should_stop);
  const int code = ipamir_solve(handle_);
  // `when` lives on this stack frame, so the library must not keep its address after the solve.
  ipamir_set_terminate(handle_, nullptr, nullptr);
  read_answer(code, assumptions, solver_assumptions);
  return *status_;
}

void Solver::read_answer(int code, std::span<const std::int64_t> assumptions,
                         std::span<const std::int32_t> solver_assumptions) {
  values_.clear();
  core_.clear();
  switch (code) {
    case 30:
      status_ = Status::optimum;
      break;
    case 10:
      status_ = Status::satisfiable;
      break;
    case 20:
      status_ = Status::unsatisfiable;
      break;
    case 0:
      status_ = Status::unknown;
      break;
    default:
      status_ = Status::unknown;
      throw std::logic_error("the library refused the solve (code " + std::to_string(code) + ")");
  }
  if (code == 30 || code == 10) {
    // Indexed by library variable, with entry 0 unused. A variable the library does not report as
    // true counts as false.
    values_.assign(static_cast<std::size_t>(solver_variables_) + 1, 0);
    for (std::int32_t var = 1; var <= solver_variables_; ++var)
      values_[static_cast<std::size_t>(var)] = ipamir_val_lit(handle_, var) > 0;
    cost_ = molvane_val_obj_decimal(handle_);
  } else {
    cost_.clear();
  }
  lower_bound_ = molvane_lower_bound_decimal(handle_);
  if (code == 20) {
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
      // A repeated assumption enters the core once: assuming 4, -2, 4 can report 4 only for its
      // first place.
      const bool repeat = std::find(assumptions.begin(), assumptions.begin() + static_cast<std::ptrdiff_t>(i),
                                    assumptions[i]) != assumptions.begin() + static_cast<std::ptrdiff_t>(i);
      if (!repeat && molvane_failed(handle_, solver_assumptions[i])) core_.push_back(assumptions[i]);
    }
  }
}

void Solver::block_model() {
  if (!has_model() || molvane_block_model(handle_) == 0) throw std::logic_error("no model to exclude");
}

bool Solver::literal_true(std::int64_t lit) const {
  const auto var = static_cast<std::int32_t>(lit < 0 ? -lit : lit);
  const auto place = solver_variable_.find(var);
  // A variable never numbered, or numbered after the last solve, counts as false. So for an unseen
  // 9, literal 9 is false and -9 true.
  const bool var_true = place != solver_variable_.end() &&
                        static_cast<std::size_t>(place->second) < values_.size() &&
                        values_[static_cast<std::size_t>(place->second)] != 0;
  return var_true == (lit > 0);
}

std::optional<std::int64_t> Solver::value(std::int64_t lit) const {
  check_literals(std::span<const std::int64_t>(&lit, 1));
  if (!has_model()) return std::nullopt;
  return literal_true(lit) ? lit : -lit;
}

std::vector<std::int64_t> Solver::model() const {
  std::vector<std::int64_t> model;
  model.reserve(static_cast<std::size_t>(width_));
  for (std::int64_t var = 1; var <= width_; ++var) model.push_back(literal_true(var) ? var : -var);
  return model;
}

std::vector<std::size_t> Solver::falsified() const {
  std::vector<std::size_t> falsified;
  for (std::size_t clause = 0; clause < soft_weights_.size(); ++clause) {
    const auto begin = soft_lits_.begin() + static_cast<std::ptrdiff_t>(soft_begin_[clause]);
    const auto end = soft_lits_.begin() + static_cast<std::ptrdiff_t>(soft_begin_[clause + 1]);
    // `none_of` holds for an empty range, so an empty soft clause is listed as falsified.
    if (std::none_of(begin, end, [this](std::int64_t lit) { return literal_true(lit); }))
      falsified.push_back(clause);
  }
  return falsified;
}

}  // namespace molvane::python
