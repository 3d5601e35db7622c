// Without a model from the first stage, molvane makes one the way the first stage starts: one greedy pass
// driven by unit propagation, linear in the size of the instance. On instances whose soft clauses can all
// hold at once it often meets the lower bound, which then settles the instance before any clause goes to
// the SAT solver (on millions of clauses, most of the run); otherwise its values are where the SAT
// solver's first search starts.
#pragma once

#include <functional>
#include <optional>

#include "maxsat_core/instance.h"

namespace molvane {

// The pass's values for the instance's variables (index 0 unused); they may falsify hard clauses. Nothing
// when the stop request came before they were complete, or when the instance is too large for the pass's
// 32-bit indices.
std::optional<maxsat::Assignment> greedy_values(const maxsat::Instance& instance,
                                                const std::function<bool()>& should_stop);

}  // namespace molvane
