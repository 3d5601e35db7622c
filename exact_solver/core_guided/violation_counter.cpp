/*
 * Builds one totalizer lazily and answers each question with a negated output.
 */
#include "exact_solver/core_guided/violation_counter.h"

#include <cassert>

namespace molvane {

int ViolationCounter::at_most(SatOracle& oracle, int allowed) {
  assert(allowed >= 0 && static_cast<std::size_t>(allowed) < size_);
  if (!count_)
    count_ = std::make_unique<Totalizer>(oracle, std::move(violations_), allowed + 1);
  else
    count_->extend(oracle, allowed + 1);
  // Allowing 2 means assuming output 3, "at least three", false.
  return -count_->at_least(allowed + 1);
}

void ViolationCounter::retire(SatOracle& oracle) const {
  // Before the first question no clauses exist to satisfy.
  if (count_) count_->retire(oracle);
}

}  // namespace molvane
