// The best model found so far, the upper bound of the exact solver's search: only models that pass the
// checker are ever kept.
#pragma once

#include <cassert>
#include <functional>
#include <optional>

#include "maxsat_core/checker.h"
#include "maxsat_core/instance.h"

namespace molvane {

using maxsat::Assignment;
using maxsat::Cost;
using maxsat::Instance;

class Incumbent {
 public:
  explicit Incumbent(const Instance& instance) : instance_(instance) {}

  // Checks `model`; keeps it when every hard clause holds and it is cheaper than the current best.
  // Returns true when it became the new best.
  bool offer(const Assignment& model);
  // The same, the check asking `should_stop` as it goes: once it answers true, the model is not kept.
  bool offer(const Assignment& model, const std::function<bool()>& should_stop);

  bool has_model() const { return model_.has_value(); }
  // Both require has_model().
  const Assignment& model() const {
    assert(has_model());
    return *model_;
  }
  Cost cost() const {
    assert(has_model());
    return cost_;
  }

  // Called after every improvement (the program prints `o` and the bounds from it).
  std::function<void(Cost)> on_improvement;

 private:
  const Instance& instance_;
  std::optional<Assignment> model_;
  Cost cost_ = 0;
};

}  // namespace molvane
