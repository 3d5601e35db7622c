/*
 * Sizes the room in size_t and caps it before narrowing, so that neither cast to int can overflow.
 */
#include "exact_solver/sat/solver_room.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace molvane {

SearchRoom room_to_search(const maxsat::Instance& instance) {
  std::size_t selectors = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    selectors += !instance.is_hard(i) && instance.clause(i).size() > 1 ? 1 : 0;
  constexpr std::size_t kMost = INT_MAX - 1;
  const std::size_t named = std::min(static_cast<std::size_t>(instance.num_vars) + selectors, kMost);
  constexpr std::size_t kAfterShare = 8;
  // 800 named variables get 100 more; with named at kMost the second term is 0, which keeps the
  // sum within kMost.
  const std::size_t after = std::min(named / kAfterShare, kMost - named);
  return SearchRoom{static_cast<int>(named), static_cast<int>(after)};
}

}  // namespace molvane
