#include "exact_solver/core_guided/check_budget.h"

namespace molvane {

namespace {

// Minimisation may take this share of the work spent finding cores. Most of their checks find a model,
// which costs as much as a solve of the main search; unbounded, they took 3 to 6 times as long as the core
// search on instances with thousands of small cores (bench/core_guided/run.sh).
constexpr double kExtraSolveShare = 0.5;

}  // namespace

// Work, not time: the same instance gets the same checks, the same cores and the same search on every
// run, however loaded the machine.
void CheckBudget::earn(std::int64_t work_now) {
  work_left_ += kExtraSolveShare * static_cast<double>(work_now - work_at_last_core_);
}

}  // namespace molvane
