/*
 * Bounds a search's variable count in one pass over the clauses.
 */
#include "exact_solver/solver_room.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace molvane {

int variables_named_by_search(const maxsat::Instance& instance) {
  std::size_t selectors = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    selectors += !instance.is_hard(i) && instance.clause(i).size() > 1 ? 1 : 0;
  const std::size_t named = static_cast<std::size_t>(instance.num_vars) + selectors;
  // Summed as size_t, so the cap applies before narrowing to int could overflow.
  return static_cast<int>(std::min<std::size_t>(named, INT_MAX - 1));
}

}  // namespace molvane
