// The last check before a model is printed: its cost and hard feasibility worked out afresh from the
// formula's clauses, independently of the search's incremental bookkeeping.
#pragma once

#include <cstdint>
#include <vector>

#include "greedy_start/clause_formula.h"

namespace truvik {

using greedy::Formula;
using greedy::is_negated;
using greedy::Lit;
using greedy::var_of;

struct ModelCheck {
  bool hard_satisfied = false;
  maxsat::Cost cost = 0;  // falsified soft weight, the constant cost of empty soft clauses included
};

// `value` holds value[v] for v in 1..num_vars (index 0 unused); a shorter one satisfies nothing.
ModelCheck check_model(const Formula& formula, const std::vector<std::uint8_t>& value);

}  // namespace truvik
