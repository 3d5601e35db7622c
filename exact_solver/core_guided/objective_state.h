// The core-guided search's reformulated objective: a weight for each "objective literal" (an assumption
// that a soft clause holds, or that a totalizer counts below some bound), paid when the literal is false.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "exact_solver/core_guided/literal_weights.h"
#include "exact_solver/core_guided/totalizer.h"

namespace molvane {

struct ObjectiveState {
  // Where an objective literal "fewer than k inputs true" comes from.
  struct SumOutput {
    int totalizer;  // index into totalizers
    int k;
  };

  LiteralWeights weights;                              // of each objective literal (0: retired)
  std::vector<int> literals;                           // the objective literals in order of creation
  std::unordered_map<int, SumOutput> sums;             // objective literals that are totalizer outputs
  std::vector<std::unique_ptr<Totalizer>> totalizers;  // one per relaxed core
  LiteralWeights::Cost heaviest = 0;                   // no objective literal weighs more
};

}  // namespace molvane
