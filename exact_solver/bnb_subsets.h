// Disjoint inconsistent subsets of soft clauses, found by simulated unit propagation (Li, Manyà, Planes:
// "Exploiting unit propagation to compute lower bounds in branch and bound Max-SAT solvers", CP 2005;
// failed literals as in MaxSatz, JAIR 2007).
//
// Propagation starts from the soft unit clauses of the current node (and, for failed-literal detection,
// from a decision literal). When some clause has all its literals false, the clauses on the implication
// graph that led there form an inconsistent subset: every assignment extending the node falsifies one of
// them, so the smallest remaining weight among them can be added to the lower bound and taken from each.
// Weights taken this way are only borrowed for the current node: finish() gives them back.
#pragma once

#include <vector>

#include "bnb_formula.h"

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

  // Starts bounding a node: collects its soft unit clauses; nothing is borrowed yet.
  void start();
  // Gives every borrowed weight back. Must be called before the formula changes its assignment again.
  void finish();

  // Propagates `decision` (when not -1) and then the unit clauses, until a clause ends false. Fills
  // `subset` and returns true then; false when propagation finishes without conflict. The simulated
  // assignment is always undone before returning.
  bool find(Lit decision, InconsistentSubset& subset);

  // What is left of a clause's weight for this node (kHard for hard clauses).
  Weight usable(int clause) const {
    const Weight weight = formula_.weight(clause);
    if (weight == kHard) return kHard;
    return static_cast<std::size_t>(clause) < borrowed_.size() ? weight - borrowed_[clause] : weight;
  }
  // Smallest usable weight among the subset's clauses; kHard when all of them are hard.
  Weight weight_of(const std::vector<int>& clauses) const;
  void borrow(const std::vector<int>& clauses, Weight amount);

  // The node's soft unit clauses collected by start() (some may have been used up since).
  const std::vector<int>& unit_clauses() const { return units_; }

 private:
  bool propagate();
  void examine(int clause);
  void imply(Lit lit, int reason);
  void undo();
  void collect(InconsistentSubset& subset);

  Formula& formula_;
  std::vector<Weight> borrowed_;  // per clause, for this node
  std::vector<int> borrowed_clauses_;
  std::vector<int> units_;

  // Simulated assignment.
  std::vector<Lit> implied_;  // in order; the first `processed_` have updated the counters
  std::size_t processed_ = 0;
  std::vector<int> reason_;    // per var: implying clause, -1 for the decision
  std::vector<int> position_;  // per var: index in implied_, -1 when not simulated
  int conflict_ = -1;

  std::vector<unsigned> clause_mark_;
  unsigned mark_ = 0;
};

// Clause indices of a subset, without repetition.
std::vector<int> clauses_of(const InconsistentSubset& subset);

}  // namespace molvane::bnb
