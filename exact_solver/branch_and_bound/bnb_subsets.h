// Disjoint inconsistent subsets of soft clauses, found by simulated unit propagation (Li, Manyà, Planes:
// "Exploiting unit propagation to compute lower bounds in branch and bound Max-SAT solvers", CP 2005;
// failed literals as in MaxSatz, JAIR 2007).
//
// Propagation starts from the soft unit clauses of the current node (and, for failed-literal detection,
// from a decision literal). When some clause has all its literals false, the clauses on the implication
// graph that led there form an inconsistent subset: every assignment extending the node falsifies one of
// them, so the smallest remaining weight w among them can be added to the lower bound.
//
// A subset is kept (split off the formula with weight w) until the search undoes past the point where it
// was kept: the search undoes it at the end of the node's bounding, or, for incremental bounding (Abramé,
// Habet: "ahmaxsat", JSAT 2015), leaves it to the whole subtree: it stays inconsistent under every
// extension of the node, so children inherit its w without finding it again. It is then released when
// one of its clauses becomes satisfied or false (the false clause's full weight counts in the cost, and a
// satisfied one may allow better subsets). Keeping and releasing are trailed like the formula's changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "exact_solver/branch_and_bound/bnb_formula.h"

namespace molvane::bnb {

// One clause of a subset and the literal it implied during propagation (-1 for the clause that ended
// false, which is always last). Steps are in propagation order: a clause's other literals were made false
// by earlier steps (or by the decision, or by the node's real assignment).
struct SubsetStep {
  int clause;
  Lit implied;
};

struct InconsistentSubset {
  std::vector<SubsetStep> steps;
  bool uses_decision = false;  // the decision literal is one of the causes
};

class SubsetFinder {
 public:
  explicit SubsetFinder(Formula& formula);

  // Starts bounding a node: collects its soft unit clauses.
  void start();

  // Kept subsets: their total weight, keeping one more, releasing those with a satisfied or false clause.
  Cost kept_weight() const { return kept_weight_; }
  // Requires: 0 < weight <= usable(c) for every soft clause c of `clauses`.
  void keep(const std::vector<int>& clauses, Weight weight);
  void release_broken();
  std::size_t mark() const { return trail_.size(); }
  void undo_to(std::size_t mark);

  // Propagates the unit clauses until a clause ends false. Fills `subset` and returns true then; false
  // when propagation finishes without conflict. The simulated assignment is undone before returning.
  bool find(InconsistentSubset& subset);

  // Failed literals: settle() propagates the unit clauses and keeps their consequences (the base, which
  // must be free of conflicts: call it after find() came back empty, and again after keeping); probe()
  // propagates one more literal on top of the base, fills `subset` when that ends in a conflict, and goes
  // back to the base. A literal whose variable the base already assigns is not probed (returns false).
  // settle() returns true when the units do conflict (the base is then unusable: bound again).
  bool settle();
  bool probe(Lit decision, InconsistentSubset& subset);
  void unsettle();
  // A unit clause made during bounding (by resolution) joins the units.
  void add_unit(int clause) { units_.push_back(clause); }
  // Called when the formula changed beyond the last subset's weights (a resolution added clauses).
  void forget_prefix() { prefix_.clear(); }

  // What is left of a clause's weight once the kept subsets have taken theirs (kHard for hard clauses), as
  // far as subsets may use it: nothing when it is lighter than ignore_pieces_below().
  Weight usable(int clause) const {
    const Weight weight = formula_.weight(clause);
    if (weight == kHard) return kHard;
    const Weight left =
        static_cast<std::size_t>(clause) < borrowed_.size() ? weight - borrowed_[clause] : weight;
    return left < ignored_below_ ? 0 : left;
  }
  // Weights that share a dominant common part (common_weight_part.h): a subset takes the lightest weight of
  // its clauses whole, and what it leaves of the others are pieces of their residues. Subsets through
  // such pieces add next to nothing to the bound, yet every node searches for them, hundreds at a time,
  // and a proof slows down by orders of magnitude. Pieces lighter than `weight` are left out of subsets;
  // the bound stays a bound, it only forgoes them.
  void ignore_pieces_below(Weight weight) { ignored_below_ = weight; }
  // Smallest usable weight among the subset's clauses; kHard when all of them are hard.
  Weight weight_of(const std::vector<int>& clauses) const;

  // The node's soft unit clauses collected by start() (some may have been used up since).
  const std::vector<int>& unit_clauses() const { return units_; }

 private:
  bool propagate();
  void examine(int clause);
  void imply(Lit lit, int reason);
  void undo(std::size_t mark);
  void collect(InconsistentSubset& subset);
  void save_prefix(const InconsistentSubset& subset);
  void resume_prefix();

  struct KeptSubset {
    std::size_t begin, end;  // its clauses are kept_clauses_[begin, end)
    Weight weight;
    bool active;
  };
  struct Change {
    enum Kind : std::uint8_t { borrow, keep, release } kind;
    int index;  // clause for borrow, subset for release
    Weight amount;
  };
  void borrow(int clause, Weight amount);
  void release(std::size_t subset);

  Formula& formula_;
  Weight ignored_below_ = 0;
  std::vector<Weight> borrowed_;  // per clause: weight lent to kept subsets
  std::vector<KeptSubset> kept_;
  std::vector<int> kept_clauses_;
  Cost kept_weight_ = 0;  // of the active kept subsets
  std::vector<Change> trail_;
  std::vector<int> units_;

  // Simulated assignment.
  std::vector<Lit> implied_;  // in order; the first `processed_` have had their clauses examined
  std::size_t processed_ = 0;
  std::size_t base_ = 0;       // implied_[0, base_) is the settled base
  std::vector<int> reason_;    // per var: implying clause, -1 for the decision
  std::vector<int> position_;  // per var: index in implied_, -1 when not simulated
  int conflict_ = -1;

  // find()'s replay of the implications that stay valid after a subset is set aside (see save_prefix).
  std::vector<Lit> prefix_;
  std::vector<std::size_t> prefix_processing_;
  std::size_t prefix_processed_ = 0;
  std::vector<std::size_t> processing_when_implied_;  // per implied_ entry: processed_ to replay from
  bool propagating_ = false;
  std::vector<int> pending_;  // collect()'s work list, kept to save allocations
  std::vector<unsigned> clause_mark_;
  unsigned mark_ = 0;
};

// Clause indices of a subset, without repetition.
std::vector<int> clauses_of(const InconsistentSubset& subset);

}  // namespace molvane::bnb
