// Reduces a failing instance while the failure persists: clauses deleted (in halves, quarters, ...,
// one by one), literals deleted, variables deleted from every clause and renumbered, weights lowered,
// the header and layout made plain. Stops at a fixed point or when the time budget runs out.
#pragma once

#include <functional>

#include "tests/fuzz/fuzz_instance.h"

namespace fuzz {

using StillFails = std::function<bool(const Instance&)>;

struct ShrinkResult {
  Instance instance;
  int attempts = 0;
  int reductions = 0;
  bool budget_ran_out = false;
};

ShrinkResult shrink(const Instance& failing, const StillFails& still_fails, double budget_seconds);

}  // namespace fuzz
