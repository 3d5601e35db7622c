// The two bounds of one search: the best checked model (the upper bound) and the proven lower bound, with
// the notification the program turns into progress `c` lines. Every engine and every layer of the search
// reads and raises the same object; none keeps a copy of its own.
//
// Invariants: the lower bound never falls, never passes the soft weight total (no model of the hard clauses
// costs more) and never passes a checked model's cost; so an optimum is known exactly when the two meet.
//
// A search of a part of the instance (the components left once the settled ones are split off) has bounds
// of its own, on the part's instance, tied to the whole's by `report_to`: what the part's bounds say plus
// the cost of what was left out is what the whole's say. That mapping is made here and nowhere else.
#pragma once

#include <functional>

#include "exact_solver/shared_state/incumbent.h"

namespace molvane {

class Bounds {
 public:
  Bounds(Incumbent& incumbent, Cost soft_weight_total);
  Bounds(const Bounds&) = delete;
  Bounds& operator=(const Bounds&) = delete;

  Incumbent& incumbent() const { return incumbent_; }
  Cost lower() const { return lower_; }
  Cost soft_weight_total() const { return soft_weight_total_; }
  // The lower bound has met the cost of a checked model.
  bool met() const { return incumbent_.has_model() && lower_ >= incumbent_.cost(); }

  // Raises the lower bound (never lowers it; clamps it to the soft weight total) and notifies.
  // Requires: no checked model costs less than `bound`.
  void raise_lower_bound(Cost bound);

  // Called after the lower bound rose, with the upper bound (all ones without a model).
  std::function<void(Cost lower, Cost upper)> on_raised;

  // From now on, each model kept here is offered to `whole` as `whole_model(model)`, and each lower bound
  // raised here raises the whole's by `left_out_cost` more. A bound the whole has already beyond the part
  // left out is taken over at once.
  void report_to(Bounds& whole, Cost left_out_cost, std::function<Assignment(const Assignment&)> whole_model);

 private:
  Incumbent& incumbent_;
  const Cost soft_weight_total_;
  Cost lower_ = 0;
  Bounds* whole_ = nullptr;
  Cost left_out_cost_ = 0;
};

}  // namespace molvane
