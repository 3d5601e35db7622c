/*
 * Recomputes cost and feasibility in one pass over the clauses, starting from what is stored
 * outside them: the empty hard clause flag and the constant cost.
 */
#include "local_search/model_check.h"

namespace truvik {

ModelCheck check_model(const Formula& formula, const std::vector<std::uint8_t>& value) {
  if (value.size() < static_cast<std::size_t>(formula.num_vars) + 1) return ModelCheck{false, 0};
  ModelCheck check{!formula.has_empty_hard, formula.constant_cost};
  for (std::uint32_t c = 0; c < formula.num_clauses(); ++c) {
    bool satisfied = false;
    for (Lit lit : formula.clause(c)) {
      // Holds for value 1 under a plain literal and value 0 under a negated one.
      if (value[var_of(lit)] != (is_negated(lit) ? 1 : 0)) {
        satisfied = true;
        break;
      }
    }
    if (satisfied) continue;
    if (formula.is_hard(c))
      check.hard_satisfied = false;
    else
      check.cost += formula.weights[c];
  }
  return check;
}

}  // namespace truvik
