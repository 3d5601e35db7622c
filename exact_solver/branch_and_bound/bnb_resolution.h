// Replacing an inconsistent subset by an equivalent, cheaper formula with MaxSAT resolution (Bonet, Levy,
// Manyà, "Resolution for Max-SAT", AIJ 2007). Resolving y ∨ A with ¬y ∨ B (weight w each) yields A ∨ B
// plus the compensation clauses y ∨ A ∨ ¬B and ¬y ∨ B ∨ ¬A (each written as a set of clauses), and keeps
// the cost of every assignment unchanged.
//
// A subset found by unit propagation is a unit refutation. Resolving along it turns the subset into the
// empty clause of weight w plus compensation clauses: the node's cost rises by w for good and its children
// inherit it without finding the subset again. When every implied literal is used exactly once (the
// refutation is a tree), the resolution goes forward; the rules of MaxSatz are the small cases: {l},{¬l} ⇒ □;
// the chain {l1},{¬l1 ∨ l2},…,{¬lk} ⇒ □,{l1 ∨ ¬l2},…. Any other refutation is resolved backwards from the
// false clause, the last implied literal first, as conflict analysis does: each clause is still used once.
// A refutation of a probed literal x (failed literal) resolves the same way into the unit clause {¬x}, x
// being allowed any number of uses; with the binary clauses {¬x ∨ a},{¬x ∨ b},{¬a ∨ ¬b} that is MaxSatz's
// cycle rule.
#pragma once

#include <optional>
#include <vector>

#include "exact_solver/branch_and_bound/bnb_formula.h"
#include "exact_solver/branch_and_bound/bnb_subsets.h"

namespace molvane::bnb {

// One MaxSAT resolution step on clauses given as sorted literal sets: `left` holds y, `right` holds ¬y.
// Appends the compensation clauses (tautologies dropped) and returns the resolvent, or nothing when the
// resolvent is a tautology. Requires: y in `left`, ¬y in `right`.
std::optional<std::vector<Lit>> maxsat_resolve(const std::vector<Lit>& left, const std::vector<Lit>& right,
                                               Lit y, std::vector<std::vector<Lit>>& compensation);

// What resolving a subset along its refutation gives: the clauses to add (with the subset's weight), and
// the final resolvent: empty, or {¬decision} for a refutation of a probed literal.
struct Derivation {
  std::vector<std::vector<Lit>> compensation;
  std::vector<Lit> result;
};

// Resolves the subset along its refutation, over the formula's unassigned literals (call it with the
// simulated assignment undone). Nothing when a compensation clause would exceed `max_size` literals or the
// subset does not match `decision` (-1 if none).
std::optional<Derivation> derive(const Formula& formula, const InconsistentSubset& subset, Lit decision,
                                 int max_size);

// Takes `weight` from every soft clause of the subset and adds the derivation's clauses with that weight,
// the resolvent included unless it is empty (trailed on the formula). An empty resolvent is the caller's
// to add to the node's cost. Requires: 0 < weight <= the weight of every soft clause of the subset.
void apply_derivation(Formula& formula, const InconsistentSubset& subset, const Derivation& derivation,
                      Weight weight);

}  // namespace molvane::bnb
