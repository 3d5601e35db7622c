// The variable order of the branch-and-bound engine: a weighted count of occurrences in short clauses,
// in the manner of MaxSatz (Li, Manyà, Planes, JAIR 2007): a variable that occurs often in unit and
// binary clauses in both signs leads to many inconsistent subsets in both branches.
#pragma once

#include <vector>

#include "exact_solver/branch_and_bound/bnb_formula.h"

namespace molvane::bnb {

class BranchingHeuristic {
 public:
  explicit BranchingHeuristic(const Formula& formula);

  // The literal to make true first, or -1 when no unassigned variable occurs in a clause that still
  // matters (every clause is satisfied, false or of weight 0): the node is then a leaf.
  Lit choose();

 private:
  const Formula& formula_;
  std::vector<double> score_;  // per literal
  double hard_score_;          // what a hard clause counts as
};

}  // namespace molvane::bnb
