// Formulas that keep their cost when every variable is flipped, as max-cut encodings do (each edge gives
// x ∨ y and ¬x ∨ ¬y): every model has a mirror image of the same cost, so one variable may be fixed before
// the search, which halves the tree and turns that variable's clauses into units at the root.
#pragma once

#include "exact_solver/branch_and_bound/bnb_formula.h"

namespace molvane::bnb {

// A variable that may be fixed to true without losing an optimum: the formula (before any assignment) is
// its own mirror image, clause for clause with the same weights. The variable chosen occurs most often;
// -1 when the formula is not symmetric or has no clause.
int mirror_fixable_variable(const Formula& formula);

}  // namespace molvane::bnb
