// Checking an assignment against an instance: nothing is printed as a model before it passes here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "maxsat_core/instance.h"

namespace maxsat {

struct Evaluation {
  bool hard_satisfied = false;               // every hard clause holds
  std::optional<std::size_t> violated_hard;  // index of the first hard clause that does not
  Cost cost = 0;                             // sum of the weights of falsified soft clauses
};

// `model` must have num_vars + 1 entries; a shorter one is treated as not satisfying anything (hard fails).
Evaluation evaluate(const Instance& instance, const Assignment& model);

// The same, asking `should_stop` after every few thousand clauses (millions of them take longer than a stop
// request may wait): nothing once it answers true. The first few thousand are always checked.
std::optional<Evaluation> evaluate(const Instance& instance, const Assignment& model,
                                   const std::function<bool()>& should_stop);

}  // namespace maxsat
