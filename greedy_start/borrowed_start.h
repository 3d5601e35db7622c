// A greedy start for a program that needs the instance again afterwards (the exact solver, without a model
// from the first stage): the same pass the local search starts from, made in the instance's own clause
// arrays, which are lent to it and given back, so that no copy of the clauses is made. On instances whose
// soft clauses can all hold at once it often meets the lower bound, which then settles the instance before
// any clause goes to a SAT solver; otherwise its values are where the SAT solver's first search starts.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "maxsat_core/instance.h"

namespace greedy {

// The pass's values for the instance's variables (index 0 unused); they may falsify hard clauses. Nothing
// when the stop request came before they were complete, or when the instance is too large for the pass's
// 32-bit indices. The instance is whole again when it returns, unless a stop request ended the pass: then it
// is left without clauses (see ClauseLoan), which a stopped run no longer reads, and `left_after_stop` holds
// them: hundreds of megabytes on large instances, for the caller to free after its answer.
std::optional<maxsat::Assignment> values_from_borrowed_clauses(maxsat::Instance& instance,
                                                               const std::function<bool()>& should_stop,
                                                               std::shared_ptr<void>& left_after_stop);

}  // namespace greedy
