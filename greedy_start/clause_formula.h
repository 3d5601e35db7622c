// The instance as the greedy start and the local search see it: literals re-encoded as 2 * var + negated and
// sorted within each clause (the reader has already merged duplicate literals and dropped tautologies), empty
// clauses set aside (they never change), and per-variable occurrence lists laid out back to back so that a
// flip walks one contiguous range.
//
// The formula is built in the instance's own clause arrays, which it takes over (for good, or lent and given
// back): on instances of millions of clauses a second copy of the clause database would cost more memory
// and time than reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "maxsat_core/instance.h"

namespace greedy {

using Lit = std::uint32_t;  // 2 * var + (1 if negated)

inline std::uint32_t var_of(Lit lit) { return lit >> 1; }
inline bool is_negated(Lit lit) { return (lit & 1) != 0; }

// One occurrence of a variable: the clause and whether the variable appears there positively.
using Occurrence = std::uint32_t;  // 2 * clause + (1 if positive)

struct Formula {
  std::uint32_t num_vars = 0;
  // The instance's literal array, taken over and rewritten as Lit values (same width); read it through
  // clause().
  std::vector<int> lit_store;
  std::vector<std::uint32_t> clause_begin{0};
  std::vector<maxsat::Weight> weights;  // original weights; maxsat::kHardWeight for hard clauses
  // Occurrences of var v: occs[occ_begin[v] .. occ_begin[v+1]). 32 bits (there are fewer than 2^32
  // literals) keep the offsets of a few million variables within the caches.
  std::vector<std::uint32_t> occ_begin;
  std::vector<Occurrence> occs;

  // Memory the build no longer needs (the instance's clause offsets, emptied, their capacity kept): the
  // initial assignment takes it over for its clause states rather than ask for fresh pages, which the
  // system must clear first.
  std::vector<std::size_t> spare;

  std::size_t num_soft = 0;
  maxsat::Cost constant_cost = 0;  // weight of empty soft clauses: falsified by every assignment
  bool has_empty_hard = false;     // no assignment satisfies the hard clauses
  // The empty clauses set aside: their places among the instance's clauses and their weights, so that
  // the clauses can be given back as they were.
  std::vector<std::pair<std::size_t, maxsat::Weight>> empty_clauses;
  // A cost no assignment can beat, when the formula's user knows one (maxsat::unit_clause_lower_bound,
  // say): the search stops once it meets it. Zero when none is known.
  maxsat::Cost lower_bound = 0;

  std::uint32_t num_clauses() const { return static_cast<std::uint32_t>(weights.size()); }
  bool is_hard(std::uint32_t c) const { return weights[c] == maxsat::kHardWeight; }
  std::span<const Lit> clause(std::uint32_t c) const {
    // Lit is the unsigned type of the stored ints: reading them through it is well defined.
    return {reinterpret_cast<const Lit*>(lit_store.data()) + clause_begin[c],
            clause_begin[c + 1] - clause_begin[c]};
  }
  std::span<const Occurrence> occurrences(std::uint32_t var) const {
    return {occs.data() + occ_begin[var], occ_begin[var + 1] - occ_begin[var]};
  }
};

// Building ended early because `should_stop` answered true (it is asked every few thousand clauses).
class SetUpStopped : public std::runtime_error {
 public:
  SetUpStopped() : std::runtime_error("set-up stopped") {}
};

// Builds the formula from the instance's clause arrays, which it takes over: the instance is left without
// clauses but keeps its variables, numbering, format and notes, all that an answer needs. Throws
// std::length_error when the instance has more clauses, variables or literals than 32-bit indices hold,
// SetUpStopped when `should_stop` ends it.
Formula take_formula(maxsat::Instance& instance, const std::function<bool()>& should_stop = {});

// The same from a copy of the clauses, for callers that keep the instance whole and can afford a copy
// (tests, small instances).
Formula build_formula(const maxsat::Instance& instance, const std::function<bool()>& should_stop = {});

// A formula built in the instance's clause arrays for a while: the instance is whole again, clauses in
// their order and form, once the loan ends. Building throws SetUpStopped or std::length_error like
// take_formula, with the instance given back first, except after a stop request: a stopped loan (building
// stopped, or forfeit()) leaves the instance without clauses, as take_formula does. A run that a stop
// ends reads no clause again, and giving back millions of them takes longer than a stop request may wait;
// so does freeing them, which is why forfeit() hands the formula out instead.
// How far taking an instance's clauses got: what giving them back must undo.
struct TakingProgress {
  bool taken = false;                 // the arrays have left the instance
  std::size_t clauses_compacted = 0;  // clauses re-encoded so far
  bool compacted = false;             // all of them: the instance's clause offsets are scratch from here on
};

class ClauseLoan {
 public:
  // Nothing is taken yet.
  explicit ClauseLoan(maxsat::Instance& instance);
  ~ClauseLoan();
  ClauseLoan(const ClauseLoan&) = delete;
  ClauseLoan& operator=(const ClauseLoan&) = delete;

  // Takes the instance's clauses and builds the formula in them (see above for what it throws). After a
  // stop request (SetUpStopped) the loan is forfeit: forfeit() then hands out what was taken.
  void take(const std::function<bool()>& should_stop);
  // Requires: take() returned and nothing was forfeit.
  Formula& formula() { return *formula_; }
  // Ends the loan without giving the clauses back (see above) and hands out the formula that holds them:
  // its owner frees it when it can afford to (a stopped program, after its answer). Requires: not called
  // before.
  std::unique_ptr<Formula> forfeit();

 private:
  maxsat::Instance& instance_;
  std::unique_ptr<Formula> formula_ = std::make_unique<Formula>();
  TakingProgress progress_;
  // Room for the clause offsets given back, reserved before anything is taken: giving back cannot fail.
  std::vector<std::size_t> begin_for_return_;
};

}  // namespace greedy
