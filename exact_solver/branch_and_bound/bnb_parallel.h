// Branch and bound on several cores. The tree is cut into cubes, the sign combinations of the first few
// variables the branching heuristic would pick, and worker threads take cubes from a shared counter. Each
// cube is searched by a Search of its own over its own copy of the formula, with a private incumbent that
// starts from the shared best model and passes every improvement on to it under a lock. The shared lower
// bound is the root's bound until every cube is exhausted: a cube's bound says nothing about the others.
// When the search takes turns with another engine, every worker takes part in them (context.turns).
#pragma once

#include <vector>

#include "exact_solver/branch_and_bound/bnb_formula.h"
#include "exact_solver/branch_and_bound/bnb_search.h"
#include "exact_solver/shared_state/search_context.h"

namespace molvane::bnb {

// The cubes over at most `variables` branching variables (2^n cubes for the n found; one empty cube when
// none). A variable fixed by mirror symmetry is never among them: every cube's search fixes it itself.
std::vector<std::vector<Lit>> make_cubes(const maxsat::Instance& instance, int variables);

// Searches the cubes with `workers` threads; the same answers and guarantees as Search::run, and the same
// take-up of `outside_models` (may be null) in every cube.
EngineResult search_cubes(SearchContext& context, const std::vector<std::vector<Lit>>& cubes,
                          unsigned workers, SearchOptions options = {},
                          ModelExchange* outside_models = nullptr);

}  // namespace molvane::bnb
