// Replacing an inconsistent subset by an equivalent, cheaper formula with MaxSAT resolution (Bonet, Levy,
// Manyà, "Resolution for Max-SAT", AIJ 2007). Resolving x ∨ A (weight w) with ¬x ∨ B (weight w) yields
// A ∨ B plus the compensation clauses x ∨ A ∨ ¬B and ¬x ∨ ¬A ∨ B (each written as a set of clauses), and
// keeps the cost of every assignment unchanged.
//
// A subset found by unit propagation is a unit refutation. When every implied literal is used exactly once
// (the refutation is a tree), resolving along it turns the subset into the empty clause of weight w plus
// compensation clauses, so the node's cost rises by w for good and its children inherit it without
// finding the subset again. The rules of MaxSatz are the small cases: {l},{¬l} ⇒ □; the chain
// {l1},{¬l1 ∨ l2},…,{¬lk} ⇒ □,{l1 ∨ ¬l2},…; and with ternary clauses the compensation grows accordingly.
#pragma once

#include "bnb_formula.h"
#include "bnb_subsets.h"

namespace molvane::bnb {

// Whether the subset is a tree-shaped unit refutation without a decision whose clauses have at most
// `max_free` unassigned literals each (the largest compensation clause has that many).
bool is_resolvable(const Formula& formula, const InconsistentSubset& subset, int max_free);

// Takes `weight` from every soft clause of the subset and adds the compensation clauses with that weight
// (trailed on the formula). The caller adds `weight` to the node's cost: it is the empty clause.
void resolve_subset(Formula& formula, const InconsistentSubset& subset, Weight weight);

}  // namespace molvane::bnb
