// The instance as a 0-1 integer program: a column per variable, and per soft clause of two or more
// literals a relaxation column that pays its weight; a soft unit clause needs none (its literal's column
// pays). Every hard clause, and every relaxed soft clause with its relaxation column, is one row
// "at least one literal true", kept as  sum(negative literals' columns) - sum(positive ones') <= #negative
// - 1.
//
// The weights are divided by their greatest common divisor, so that the objective is integral in small
// units; a program is only built when every sum of those units is exact in a double (below 2^50), because
// its bounds are then read back as exact costs (with a margin for the LP's tolerances).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane::mip {

using maxsat::Assignment;
using maxsat::Cost;
using maxsat::Instance;

// Sums of scaled weights stay below this, so that doubles hold them exactly.
inline constexpr std::int64_t kMaxScaledTotal = std::int64_t{1} << 50;

struct ZeroOneProgram {
  int variables = 0;              // columns 0..variables-1 are the instance's variables 1..variables
  int columns = 0;                // then one relaxation column per relaxed soft clause
  std::vector<double> objective;  // per column, in scaled units
  std::vector<double> column_lower, column_upper;
  // Rows in compressed form: row i's entries are [row_begin[i], row_begin[i+1]).
  std::vector<std::size_t> row_begin{0};
  std::vector<int> entry_column;
  std::vector<double> entry_value;
  std::vector<double> row_upper;
  // The cost of a model is offset + scale * (objective value).
  Cost offset = 0;
  Cost scale = 1;
  // Which soft clause each relaxation column relaxes (index into the instance's clauses).
  std::vector<std::size_t> relaxed_clause;

  std::size_t rows() const { return row_upper.size(); }
  std::size_t nonzeros() const { return entry_column.size(); }

  // The smallest cost any model can have when no solution's objective value is below `bound`: rounded
  // up in scaled units after a margin for the LP's tolerances; 0 when that is negative.
  Cost cost_at_least(double bound) const;
  // The column values of `model` (a model of the hard clauses): relaxation columns 1 where their clause
  // is false. Its objective value is what `model` costs, less the offset, over the scale.
  std::vector<double> columns_of(const Assignment& model, const Instance& instance) const;
  // The model a solution stands for: each variable true when its column is nearer 1 than 0.
  Assignment model_of(std::span<const double> solution) const;
};

// Null when the program could not stand for the instance exactly: an empty hard clause, or weights whose
// scaled sum is too large for doubles.
std::optional<ZeroOneProgram> zero_one_program(const Instance& instance);

// Entries the program would have, counted without building it (to skip instances whose LP would not fit).
std::size_t zero_one_program_nonzeros(const Instance& instance);

}  // namespace molvane::mip
