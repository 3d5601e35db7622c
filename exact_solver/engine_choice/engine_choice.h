// Which engines an instance gets, from the features of instance_features.h. No rule on a few features can
// know which engine will finish, so on instances small enough for branch and bound both engines take turns
// (engine_turns.h) and the rule only decides which of them gets the larger share; larger instances go to
// core-guided search alone. The rule and the measurements behind it are in engine_choice.cpp.
#pragma once

#include "exact_solver/engine_choice/instance_features.h"

namespace molvane {

enum class EnginePlan {
  core_guided_alone,
  turns_favouring_core_guided,
  turns_favouring_branch_and_bound,
};

EnginePlan plan_for(const InstanceFeatures& features);

// Branch and bound for small instances that are unweighted, or weighted with many soft clauses per
// variable; core-guided search for everything else.
bool prefers_branch_and_bound(const InstanceFeatures& features);

}  // namespace molvane
