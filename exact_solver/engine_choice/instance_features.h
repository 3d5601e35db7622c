// A few features of an instance that are cheap to compute, from which the engine choice (engine_choice.h)
// decides which engine gets the larger share of the time.
#pragma once

#include "maxsat_core/instance.h"

namespace molvane {

struct InstanceFeatures {
  int variables = 0;
  double soft_per_variable = 0;  // soft clauses per variable
  double weight_spread = 1;      // heaviest / lightest soft weight (1 when unweighted or no soft clause)
};

InstanceFeatures features_of(const maxsat::Instance& instance);

}  // namespace molvane
