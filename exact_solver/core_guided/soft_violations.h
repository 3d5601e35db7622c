// On instances whose soft clauses all weigh the same, the searches that count violations (solution-
// improving turns, the neighbourhood, the linear search beside) work on one literal per soft clause.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "exact_solver/core_guided/violation_counter.h"
#include "maxsat_core/instance.h"

namespace molvane {

struct SoftViolations {
  std::vector<int> literals;         // one per soft clause (once for its copies), true when it is violated
  std::vector<std::size_t> clauses;  // for each of them, its soft clause in the instance
  std::optional<maxsat::Cost> unit_weight;    // the weight every soft clause has, if they all have the same
  std::unique_ptr<ViolationCounter> counter;  // counts them, for the solution-improving turns
};

}  // namespace molvane
