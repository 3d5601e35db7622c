// The formula the branch-and-bound engine searches: clauses with counters of true and free literals,
// occurrence lists, and one trail of changes so that backtracking undoes instead of copying.
//
// Literals are 2 * var + sign over 0-based variables (var v is DIMACS variable v + 1). A clause's state is
// kept by two counters (Satz style): `true_count` and `free_count`. Assigning a literal walks both of its
// occurrence lists; the clause store itself never changes except by appending clauses (compensation
// clauses of MaxSAT resolution), which the trail removes again.
//
// Weights: kHard marks a hard clause; a soft clause whose weight drops to 0 (all of it moved elsewhere by a
// resolution step) is inactive.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane::bnb {

using maxsat::Cost;
using maxsat::Weight;
using Lit = int;

inline constexpr Weight kHard = maxsat::kHardWeight;
inline constexpr Cost kInfiniteCost = ~Cost{0};

inline Lit negate(Lit lit) { return lit ^ 1; }
inline int var_of(Lit lit) { return lit >> 1; }
inline Lit positive_lit(int var) { return 2 * var; }
inline Lit lit_from_dimacs(int dimacs) { return dimacs > 0 ? 2 * (dimacs - 1) : 2 * (-dimacs - 1) + 1; }

enum class Value : std::uint8_t { false_value = 0, true_value = 1, unassigned = 2 };

class Formula {
 public:
  // Copies the instance's clauses (in the reader's normal form: no repeated literal, no tautology), empty
  // soft clauses summed into `constant_cost`, an empty hard clause recorded in `has_empty_hard_clause`.
  explicit Formula(const maxsat::Instance& instance);

  int num_vars() const { return static_cast<int>(values_.size()); }
  int num_clauses() const { return static_cast<int>(weights_.size()); }
  Cost constant_cost() const { return constant_cost_; }
  bool has_empty_hard_clause() const { return has_empty_hard_clause_; }

  // Requires (of every clause index below): 0 <= clause < num_clauses(); of every literal: its variable
  // below num_vars().
  std::span<const Lit> literals(int clause) const {
    assert(clause >= 0 && clause < num_clauses());
    return {lits_.data() + begin_[clause], static_cast<std::size_t>(size_[clause])};
  }
  Weight weight(int clause) const {
    assert(clause >= 0 && clause < num_clauses());
    return weights_[clause];
  }
  bool is_hard(int clause) const { return weights_[clause] == kHard; }
  int true_count(int clause) const { return true_count_[clause]; }
  int free_count(int clause) const { return free_count_[clause]; }
  const std::vector<int>& occurrences(Lit lit) const { return occurrences_[lit]; }
  // The same occurrences split for propagation: two-literal clauses with their other literal, and the rest.
  struct BinaryOccurrence {
    int clause;
    Lit other;
  };
  const std::vector<BinaryOccurrence>& binary_occurrences(Lit lit) const { return binary_occurrences_[lit]; }
  const std::vector<int>& long_occurrences(Lit lit) const { return long_occurrences_[lit]; }

  Value value(int var) const { return values_[var]; }
  bool is_free(Lit lit) const { return values_[var_of(lit)] == Value::unassigned; }
  bool is_true(Lit lit) const {
    const Value v = values_[var_of(lit)];
    return v != Value::unassigned && static_cast<int>(v) == 1 - (lit & 1);
  }
  bool is_false(Lit lit) const { return is_true(negate(lit)); }
  // Every clause with one free literal is among these (with others that have since been satisfied or
  // falsified): a stack that grows when a clause's free count drops to 1 and shrinks on undo, so that
  // finding a node's unit clauses does not scan the whole formula.
  const std::vector<int>& unit_candidates() const { return unit_candidates_; }
  // The first free literal of the clause, or -1.
  Lit free_literal(int clause) const;

  // Low level, untrailed: makes `lit` true and updates the counters; `on_false(c)` is called for every
  // clause containing the negation that has no true literal (by counter) afterwards.
  // Requires: the literal's variable unassigned.
  template <class OnFalse>
  void set_true(Lit lit, OnFalse&& on_false) {
    assert(lit >= 0 && var_of(lit) < num_vars() && values_[var_of(lit)] == Value::unassigned);
    values_[var_of(lit)] = static_cast<Value>(1 - (lit & 1));
    for (const int c : occurrences_[lit]) ++true_count_[c];
    for (const int c : occurrences_[negate(lit)]) {
      if (--free_count_[c] == 1) unit_candidates_.push_back(c);
      if (true_count_[c] == 0) on_false(c);
    }
  }
  void set_true(Lit lit) {
    set_true(lit, [](int) {});
  }
  // Undoes set_true(lit).
  void unset(Lit lit);
  // Marks a value without touching the counters (for simulated propagation, which catches up later).
  void set_value_only(int var, Value value) { values_[var] = value; }

  // Trailed changes, undone by undo_to().
  template <class OnFalse>
  void assign(Lit lit, OnFalse&& on_false) {
    set_true(lit, on_false);
    trail_.push_back({Change::assign, lit, 0});
  }
  // Requires: a soft clause, and a soft weight (a soft clause never becomes hard).
  void change_weight(int clause, Weight weight);
  // Appends a clause whose literals are all free; returns its index. Requires: a non-zero weight.
  int add_clause(std::span<const Lit> lits, Weight weight);

  std::size_t trail_size() const { return trail_.size(); }
  void undo_to(std::size_t mark);

 private:
  struct Change {
    enum Kind : std::uint8_t { assign, weight, clause } kind;
    int index;  // literal for assign, clause otherwise
    Weight old_weight;
  };
  int append_clause(std::span<const Lit> lits, Weight weight);
  void remove_last_clause();

  std::vector<Value> values_;
  std::vector<Lit> lits_;
  std::vector<std::size_t> begin_;
  std::vector<int> size_;
  std::vector<Weight> weights_;
  std::vector<int> true_count_;
  std::vector<int> free_count_;
  std::vector<std::vector<int>> occurrences_;
  std::vector<std::vector<BinaryOccurrence>> binary_occurrences_;
  std::vector<std::vector<int>> long_occurrences_;
  std::vector<Change> trail_;
  std::vector<int> unit_candidates_;
  Cost constant_cost_ = 0;
  bool has_empty_hard_clause_ = false;
};

}  // namespace molvane::bnb
