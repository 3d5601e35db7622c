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

struct GreedyStart {
  // The pass's values for the instance's variables (index 0 unused); they may falsify hard clauses.
  // Nothing when the stop request came before they were complete, or when the instance is too large for
  // the pass's 32-bit indices.
  std::optional<maxsat::Assignment> values;
  // What every model pays at least, counted on the way: the empty soft clauses, and for each variable the
  // lighter of its positive and negative soft unit clauses (the heavier when a hard unit clause decides).
  maxsat::Cost lower_bound = 0;
};

GreedyStart greedy_start(const maxsat::Instance& instance, const std::function<bool()>& should_stop);

}  // namespace molvane
