// A weighted partial MaxSAT instance as both stage programs see it.
//
// Clauses are kept back to back in one literal array (DIMACS literals: +v / -v, variables 1..num_vars),
// so an instance costs little more than its literals. A clause is hard when its weight is kHardWeight;
// soft weights are 1..2^63-1 (a zero-weight soft clause is dropped by the reader, with a note).
//
// Every clause is in normal form (see normalize_clause): its literals ordered by variable, each once, and
// never a variable in both signs (such a clause always holds and is dropped). The reader and add_clause
// establish it, so that no engine has to clean clauses up again.
//
// The reader numbers the variables that occur 1..num_vars, in the order of the file's indices, so that the
// work of solving follows the variables an instance uses rather than the largest index it names. Answers
// speak the file's numbering: `original_index` maps back, and a model is written for every index up to
// model_width(), those that occur in no clause as false.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // original_index[v]: the file's index of variable v (index 0 unused). Empty when they are the same.
  std::vector<int> original_index;
  int declared_width = 0;  // the largest index the file names (p line or any clause, dropped ones too)

  std::size_t num_clauses() const { return weights.size(); }
  std::span<const int> clause(std::size_t i) const {
    assert(i < num_clauses());
    return {literals.data() + clause_begin[i], clause_begin[i + 1] - clause_begin[i]};
  }
  bool is_hard(std::size_t i) const { return weights[i] == kHardWeight; }
  Cost total_soft_weight() const;

  // Indices 1..model_width() make up a model in an answer.
  int model_width() const { return declared_width > num_vars ? declared_width : num_vars; }
  bool renumbered() const { return !original_index.empty(); }
  int original_variable(int var) const { return renumbered() ? original_index[var] : var; }
  // Variable for the file's index, 0 when that index occurs in no clause. Logarithmic time.
  int variable_of_original(int index) const;

  // Appends one clause in normal form, nothing for a tautology; grows num_vars to cover its variables.
  // Requires: literals non-zero with |lit| <= kMaxVariable; weight non-zero.
  void add_clause(std::span<const int> lits, Weight weight);
};

// The order of literals in a clause in normal form: by variable, the positive literal before the negative
// one (the order of the solvers' own encodings, 2v and 2v+1, so that they need not sort again).
inline bool literal_before(int a, int b) {
  const int va = a < 0 ? -a : a, vb = b < 0 ? -b : b;
  return va != vb ? va < vb : a > b;
}

// Puts the clause lits[0..size) in normal form in place: sorted by literal_before, repeats removed.
// Returns its new size, or kTautology when it holds some literal and its negation.
inline constexpr std::size_t kTautology = SIZE_MAX;
std::size_t normalize_clause(int* lits, std::size_t size);

// Assignment: value[v] for v in 1..num_vars (index 0 unused), 1 = true, 0 = false.
using Assignment = std::vector<std::uint8_t>;

inline bool literal_holds(const Assignment& model, int lit) {
  return (model[static_cast<std::size_t>(lit < 0 ? -lit : lit)] != 0) == (lit > 0);
}

inline bool clause_holds(std::span<const int> clause, const Assignment& model) {
  for (const int lit : clause)
    if (literal_holds(model, lit)) return true;
  return false;
}

// An assignment in the file's numbering (value[i] for i in 1..model_width()) in the instance's own: what a
// model read back from another program's answer becomes. Entries it lacks are false.
Assignment from_original_numbering(const Instance& instance, const Assignment& by_file_index);

// Numbers the variables that occur 1..k in the order of their indices (the reader does this once, on
// reading); `file_width` is the largest index the file named. Asks `should_stop` every few thousand
// literals in its passes over them; returns false, the instance left half done, once it answers true.
bool renumber_variables(Instance& instance, int file_width, const std::function<bool()>& should_stop = {});

// Decimal text of a cost (no leading zeros; "0" for zero).
std::string to_decimal(Cost cost);

}  // namespace maxsat
