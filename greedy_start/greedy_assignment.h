// The starting point of the search: a greedy pass driven by unit propagation. Hard unit clauses are
// satisfied first, then the heaviest of a few sampled soft unit clauses, and when no clause is unit a
// random unassigned variable gets a random value. Conflicting units are simply left falsified: the
// search repairs them. What the start leaves false is counted on the way, so that a start that is
// already as good as it gets needs no search set up at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "greedy_start/clause_formula.h"
#include "greedy_start/rng.h"

namespace greedy {

struct StartingPoint {
  std::vector<std::uint8_t> value;  // value[v] for v in 1..num_vars (index 0 unused), 1 = true
  std::size_t falsified_hard = 0;   // hard clauses it leaves false
  maxsat::Cost cost = 0;  // weight of the soft clauses it leaves false, the formula's constant cost included
};

// Once `hurry` answers true (it is asked every few thousand assignments), the variables still unassigned
// get random values without looking at units: on millions of soft unit clauses the greedy picks alone can
// outlast a time budget. What the start leaves false is counted all the same.
// `storage`, when given, is memory to reuse (a formula's spare, say): one word per clause.
// Once `abandon` answers true (asked as often), the pass ends without a start: SetUpStopped.
StartingPoint initial_assignment(const Formula& formula, Rng& rng, std::uint32_t soft_unit_samples,
                                 const std::function<bool()>& hurry = {},
                                 std::vector<std::size_t> storage = {},
                                 const std::function<bool()>& abandon = {});

}  // namespace greedy
