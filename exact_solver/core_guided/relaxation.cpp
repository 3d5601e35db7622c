// What the search does with a core [1, 2]: shrink it (minimisation.cpp), pay its lightest
// weight, and relax it with a totalizer whose next output takes over the weight given up.
#include <algorithm>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

// OLL [1, 2]: the core's lightest weight is unavoidable; every core literal gives up that much weight, and
// a totalizer over the core's violations lets the search pay again only for a second violation.
void CoreGuidedSearch::process_core(std::vector<int> core) {
  ++statistics_.cores;
  if (assumptions_.holding_back()) ++statistics_.cores_while_delayed;
  checks_.earn(oracle_.work_done());
#ifndef NDEBUG
  const std::vector<int> found = core;
#endif
  minimize_core(core);
  assert(valid_core(core, found));
  Cost weight = objective_.weights.at(core[0]);
  for (int lit : core) weight = std::min(weight, objective_.weights.at(lit));
  cost_ += weight;
  for (int lit : core) {
    objective_.weights.subtract(lit, weight);
    if (objective_.sums.contains(lit)) process_sum(lit, weight);
  }
  if (core.size() == 1)
    oracle_.add_unit(-core[0]);
  else
    relax_core(core, weight);
  report_lower_bound();
  checks_.restart(oracle_.work_done());
}

// Relaxes the core with a totalizer over its violations. One is already paid for; the objective literal "no
// more than one violation" waits for the next model (assumptions.h).
void CoreGuidedSearch::relax_core(const std::vector<int>& core, Cost weight) {
  std::vector<int> violations;
  for (int lit : core) violations.push_back(-lit);
  objective_.totalizers.push_back(std::make_unique<Totalizer>(oracle_, std::move(violations), 2));
  Totalizer& totalizer = *objective_.totalizers.back();
  constexpr int kPaid = 1;
  if (kPaid >= totalizer.size()) return;
  totalizer.extend(oracle_, kPaid + 1);
  const int lit = -totalizer.at_least(kPaid + 1);
  objective_.sums[lit] =
      ObjectiveState::SumOutput{static_cast<int>(objective_.totalizers.size()) - 1, kPaid + 1};
  assumptions_.hold_back(lit, weight);
}

// The core held "fewer than k violations" of a totalizer; it gave up `weight`, which now goes to "fewer than
// k+1 violations" [1].
void CoreGuidedSearch::process_sum(int lit, Cost weight) {
  const ObjectiveState::SumOutput sum = objective_.sums.at(lit);
  Totalizer& totalizer = *objective_.totalizers[sum.totalizer];
  if (sum.k + 1 > totalizer.size()) return;
  totalizer.extend(oracle_, sum.k + 1);
  const int next = -totalizer.at_least(sum.k + 1);
  objective_.sums[next] = ObjectiveState::SumOutput{sum.totalizer, sum.k + 1};
  assumptions_.hold_back(next, weight);
}

}  // namespace molvane
