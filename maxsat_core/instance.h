// A weighted partial MaxSAT instance as both stage programs see it.
//
// Clauses are kept back to back in one literal array (DIMACS literals: +v / -v, variables 1..num_vars),
// so an instance costs little more than its literals. A clause is hard when its weight is kHardWeight;
// soft weights are 1..2^63-1 (a zero-weight soft clause is dropped by the reader, with a note).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace maxsat {

using Weight = std::uint64_t;
// Sums of weights: 128 bits, so that no total of 63-bit weights can overflow.
using Cost = unsigned __int128;

inline constexpr Weight kHardWeight = UINT64_MAX;
inline constexpr Weight kMaxSoftWeight = INT64_MAX;
// Largest variable index: num_vars + 1 still fits an int.
inline constexpr int kMaxVariable = INT32_MAX - 1;

// How the instance was written; answers are printed in the matching convention.
enum class Format {
  classic,  // `p wcnf` / `p cnf` headers: `v` line is a list of literals
  modern,   // 2022 format without header (`h` / weight lines): `v` line is a 0/1 string
};

struct Instance {
  int num_vars = 0;
  Format format = Format::classic;
  std::vector<int> literals;                 // all clauses' literals, back to back
  std::vector<std::size_t> clause_begin{0};  // clause i is literals[clause_begin[i] .. clause_begin[i+1])
  std::vector<Weight> weights;               // per clause; kHardWeight marks a hard clause
  std::vector<std::string> notes;            // lenient readings, shown to the user as `c` lines

  std::size_t num_clauses() const { return weights.size(); }
  std::span<const int> clause(std::size_t i) const {
    return {literals.data() + clause_begin[i], clause_begin[i + 1] - clause_begin[i]};
  }
  bool is_hard(std::size_t i) const { return weights[i] == kHardWeight; }
  Cost total_soft_weight() const;

  // Appends one clause; grows num_vars to cover its variables.
  void add_clause(std::span<const int> lits, Weight weight);
};

// Assignment: value[v] for v in 1..num_vars (index 0 unused), 1 = true, 0 = false.
using Assignment = std::vector<std::uint8_t>;

// Decimal text of a cost (no leading zeros; "0" for zero).
std::string to_decimal(Cost cost);

}  // namespace maxsat
