// The solver behind the Python module, over the library's C interface: clauses of the caller's literals,
// soft clauses of any length (each one beyond what a soft literal says gets a relaxation variable the
// caller never sees), and the last solve's answer read back in the caller's terms. Nothing here knows
// Python; the binding converts its objects and runs the solve off the interpreter's lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace molvane::python {

enum class Status { optimum, satisfiable, unsatisfiable, unknown };

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Literals are non-zero, of variables 1..2^31-1; a bad one throws std::invalid_argument before anything
  // is added.
  void add_clause(std::span<const std::int64_t> lits);
  // A clause that costs `weight` when the model falsifies it; returns its position among the soft clauses.
  std::size_t add_soft(std::span<const std::int64_t> lits, std::uint64_t weight);
  // Models list at least the variables 1..width (those in no clause as false).
  void cover_variables(std::int32_t width);

  // Searches for an optimal model under the assumptions until it is proven, `deadline` passes or `stop`
  // is set. May run on another thread than the other calls, but never beside them.
  Status solve(std::span<const std::int64_t> assumptions,
               std::optional<std::chrono::steady_clock::time_point> deadline, const std::atomic<bool>& stop);
  // Excludes the last model (it must have one), so that the next solve finds the next best.
  void block_model();

  std::optional<Status> status() const { return status_; }
  bool has_model() const { return !values_.empty(); }
  // Decimal texts of the last solve's cost and lower bound; empty when it has none.
  const std::string& cost() const { return cost_; }
  const std::string& lower_bound() const { return lower_bound_; }
  // Signed literals of the variables 1..width, as the last model has them. Requires: has_model().
  std::vector<std::int64_t> model() const;
  // `lit` or its negation, whichever the last model makes true; nothing without a model.
  std::optional<std::int64_t> value(std::int64_t lit) const;
  // Positions of the soft clauses the last model falsifies. Requires: has_model().
  std::vector<std::size_t> falsified() const;
  // After unsatisfiable: the assumptions (as given) that together with the hard clauses have no model.
  const std::vector<std::int64_t>& core() const { return core_; }
  std::size_t soft_clauses() const { return soft_weights_.size(); }
  std::int32_t width() const { return width_; }

 private:
  std::int32_t solver_literal(std::int64_t lit);
  std::int32_t hidden_variable();
  std::int32_t new_solver_variable();
  void add_hard(std::span<const std::int32_t> lits);
  bool literal_true(std::int64_t lit) const;
  void read_answer(int code, std::span<const std::int64_t> assumptions,
                   std::span<const std::int32_t> solver_assumptions);

  void* handle_;
  std::unordered_map<std::int32_t, std::int32_t> solver_variable_;  // the caller's variable -> the library's
  std::int32_t solver_variables_ = 0;                               // handed out, hidden ones included
  std::int32_t width_ = 0;
  std::unordered_map<std::int32_t, std::uint64_t> soft_literals_;  // the library's soft literals: weights
  std::vector<std::int64_t> soft_lits_;  // the soft clauses in the caller's literals, back to back
  std::vector<std::size_t> soft_begin_{0};
  std::vector<std::uint64_t> soft_weights_;

  std::optional<Status> status_;
  std::vector<std::uint8_t> values_;  // by the library's variable: the last model (empty: none)
  std::string cost_, lower_bound_ = "0";
  std::vector<std::int64_t> core_;
};

}  // namespace molvane::python
