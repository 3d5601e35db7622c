/*
 * Turns a weighted clause set into a minimisation over 0-1 columns and translates results back. A
 * builder makes one pass over the clauses, where hard units become column bounds, soft units
 * become objective terms, and longer clauses become rows. The greatest common divisor must be
 * known before that pass, since each soft weight is divided by it. The finished program then maps
 * models to column values, solutions to models and objective bounds to costs.
 */
#include "exact_solver/mip/zero_one_program.h"

#include <cmath>
#include <numeric>

namespace molvane::mip {

namespace {

// What the LP's tolerances and rounding may add to a bound: far more than Clp's tolerances (1e-7 per
// column) and a double's rounding on these programs, far less than the objective's unit.
double bound_margin(double bound) { return 1e-3 + 1e-11 * std::fabs(bound); }

// Empty soft clauses are left out because their weight goes whole into the offset. The gcd of 0
// and a weight is that weight, so 0 survives only when nothing was counted, and 1 then keeps the
// division defined.
Cost weight_gcd(const Instance& instance) {
  maxsat::Weight gcd = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && !instance.clause(i).empty()) gcd = std::gcd(gcd, instance.weights[i]);
  return gcd == 0 ? 1 : gcd;
}

class ProgramBuilder {
 public:
  explicit ProgramBuilder(const Instance& instance) : instance_(instance) {
    program_.variables = instance.num_vars;
    program_.columns = instance.num_vars;
    program_.objective.assign(instance.num_vars, 0.0);
    program_.column_lower.assign(instance.num_vars, 0.0);
    program_.column_upper.assign(instance.num_vars, 1.0);
    program_.scale = weight_gcd(instance);
  }

  std::optional<ZeroOneProgram> build() {
    for (std::size_t i = 0; i < instance_.num_clauses(); ++i)
      if (!add_clause(i)) return std::nullopt;
    if (scaled_total_ >= kMaxScaledTotal) return std::nullopt;
    return std::move(program_);
  }

 private:
  bool add_clause(std::size_t index) {
    const std::span<const int> lits = instance_.clause(index);
    if (instance_.is_hard(index)) {
      if (lits.empty()) return false;
      if (lits.size() == 1) {
        fix(lits[0]);
      } else {
        add_row(lits, -1);
      }
      return true;
    }
    const Cost weight = instance_.weights[index];
    const Cost units = weight / program_.scale;
    // Compared as a Cost before narrowing to 64 bits; with both terms below 2^50, the sum that
    // follows cannot overflow.
    if (units >= Cost(kMaxScaledTotal)) return false;
    scaled_total_ += static_cast<std::int64_t>(units);
    if (scaled_total_ >= kMaxScaledTotal) return false;
    if (lits.empty()) {
      program_.offset += weight;
    } else if (lits.size() == 1) {
      // Positive literal: it costs weight * (1 - x); negative: weight * x.
      const int var = std::abs(lits[0]);
      if (lits[0] > 0) {
        // With scale 2, a soft unit clause {1} of weight 2 gives offset 2 and coefficient -1: x =
        // 1 costs 2 + 2 * (-1) = 0, x = 0 costs 2.
        program_.offset += weight;
        program_.objective[var - 1] -= static_cast<double>(units);
      } else {
        program_.objective[var - 1] += static_cast<double>(units);
      }
    } else {
      // Columns and relaxed_clause grow together, so entry r belongs to column variables + r,
      // which columns_of relies on.
      const int relaxation = program_.columns++;
      program_.objective.push_back(static_cast<double>(units));
      program_.column_lower.push_back(0.0);
      program_.column_upper.push_back(1.0);
      program_.relaxed_clause.push_back(index);
      add_row(lits, relaxation);
    }
    return true;
  }

  // Opposite hard units leave the lower bound 1 above the upper bound 0: the program is still
  // built, but has no solution.
  void fix(int lit) {
    const int column = std::abs(lit) - 1;
    (lit > 0 ? program_.column_lower : program_.column_upper)[column] = lit > 0 ? 1.0 : 0.0;
  }

  // sum(negative) - sum(positive) - relaxation <= #negative - 1
  void add_row(std::span<const int> lits, int relaxation) {
    int negatives = 0;
    for (const int lit : lits) {
      program_.entry_column.push_back(std::abs(lit) - 1);
      program_.entry_value.push_back(lit > 0 ? -1.0 : 1.0);
      negatives += lit < 0;
    }
    if (relaxation >= 0) {
      program_.entry_column.push_back(relaxation);
      program_.entry_value.push_back(-1.0);
    }
    // For the hard clause {1, -2} the row is x2 - x1 <= 0, broken only by x1 = 0, x2 = 1.
    program_.row_upper.push_back(negatives - 1.0);
    program_.row_begin.push_back(program_.entry_column.size());
  }

  const Instance& instance_;
  ZeroOneProgram program_;
  std::int64_t scaled_total_ = 0;
};

}  // namespace

Cost ZeroOneProgram::cost_at_least(double bound) const {
  // With offset 2 and scale 2, a bound of 0.3 rounds up to 1 unit, cost 4; 1.0000001 also gives 4,
  // as the margin absorbs the excess.
  const double units = std::ceil(bound - bound_margin(bound));
  // The objective's units; below zero by at most the soft units' weights, which the offset holds.
  const __int128 signed_cost =
      static_cast<__int128>(offset) + static_cast<__int128>(scale) * static_cast<__int128>(units);
  return signed_cost <= 0 ? Cost{0} : static_cast<Cost>(signed_cost);
}

std::vector<double> ZeroOneProgram::columns_of(const Assignment& model, const Instance& instance) const {
  std::vector<double> values(columns, 0.0);
  for (int v = 1; v <= variables; ++v) values[v - 1] = model[v] ? 1.0 : 0.0;
  // A row also permits relaxation 1 when its clause holds; choosing 0 there makes the objective
  // match the model's exact cost.
  for (std::size_t r = 0; r < relaxed_clause.size(); ++r)
    values[variables + r] = maxsat::clause_holds(instance.clause(relaxed_clause[r]), model) ? 0.0 : 1.0;
  return values;
}

Assignment ZeroOneProgram::model_of(std::span<const double> solution) const {
  Assignment model(variables + 1, 0);
  for (int v = 1; v <= variables; ++v) model[v] = solution[v - 1] > 0.5 ? 1 : 0;
  return model;
}

std::optional<ZeroOneProgram> zero_one_program(const Instance& instance) {
  return ProgramBuilder(instance).build();
}

std::size_t zero_one_program_nonzeros(const Instance& instance) {
  // Unit clauses are counted here though they add no row entries, so the result can exceed
  // nonzeros().
  std::size_t entries = instance.literals.size();
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && instance.clause(i).size() >= 2) ++entries;
  return entries;
}

}  // namespace molvane::mip
