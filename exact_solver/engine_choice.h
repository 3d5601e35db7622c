// Which engine suits an instance, from a few features that are cheap to compute. The rule and the
// measurements behind it are in engine_choice.cpp.
#pragma once

#include "search_context.h"

namespace molvane {

struct InstanceFeatures {
  int variables = 0;
  double soft_per_variable = 0;  // soft clauses per variable
  double weight_spread = 1;      // heaviest / lightest soft weight (1 when unweighted or no soft clause)
};

InstanceFeatures features_of(const Instance& instance);

// Branch and bound for small instances that are unweighted, or weighted with many soft clauses per
// variable; core-guided search for everything else.
bool prefers_branch_and_bound(const InstanceFeatures& features);

}  // namespace molvane
