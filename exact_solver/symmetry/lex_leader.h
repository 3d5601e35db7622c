// Symmetry-breaking clauses: of each set of assignments that symmetries of the formula map onto each
// other, they keep the lexicographically smallest (variables in index order, false before true), which
// satisfies x <= g(x) for every permutation g of the group and so for each generator. Such an assignment
// is a model of the same cost as any in its set, so the clauses keep an optimum, and every bound proven
// with them holds for the formula without them.
//
// For a generator g moving the variables v1 < v2 < ... (in that order), with y_i the literal g sends v_i to:
//   e_{i-1} -> (v_i -> y_i)             (the first difference, if any, has v_i false and y_i true)
//   e_{i-1} & (v_i <-> y_i) -> e_i      (e_i: the two agree on v1..v_i; e_0 is true)
// one chain of fresh variables e_i per generator. A variable sent to its own negation ends the chain: it
// must be false where the chain reaches it, and the two never agree there.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "exact_solver/symmetry/formula_symmetries.h"

namespace molvane {

struct LexLeaderLimits {
  std::size_t max_variables_per_generator = 5'000;  // positions of a chain beyond these are left out
  std::size_t max_clauses = 500'000;                // over all generators
};

// Adds the clauses for each generator through `add_clause`, with fresh variables from `new_var`. Leaving a
// chain's tail out, or a whole generator, keeps fewer assignments out, never an optimum. Returns how many
// clauses were added.
std::size_t add_lex_leader_clauses(const std::vector<LiteralPermutation>& generators,
                                   const LexLeaderLimits& limits, const std::function<int()>& new_var,
                                   const std::function<void(std::span<const int>)>& add_clause);

}  // namespace molvane
