// The starting point of the search: a greedy pass driven by unit propagation. Hard unit clauses are
// satisfied first, then the heaviest of a few sampled soft unit clauses, and when no clause is unit a
// random unassigned variable gets a random value. Conflicting units are simply left falsified: the
// search repairs them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "formula.h"
#include "rng.h"

namespace truvik {

// value[v] for v in 1..num_vars (index 0 unused), 1 = true. Once `hurry` answers true (it is asked every
// few thousand assignments), the variables still unassigned get random values at once, without
// propagation: on millions of soft unit clauses the greedy pass alone can outlast a time budget.
std::vector<std::uint8_t> initial_assignment(const Formula& formula, Rng& rng,
                                             std::uint32_t soft_unit_samples,
                                             const std::function<bool()>& hurry = {});

}  // namespace truvik
