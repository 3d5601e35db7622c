/*
 * Keeps one search's lower bound monotone and, once report_to has tied it to a whole, passes rises
 * and improved models upwards with the left-out cost added.
 */
#include "exact_solver/shared_state/bounds.h"

#include <cassert>
#include <utility>

namespace molvane {

Bounds::Bounds(Incumbent& incumbent, Cost soft_weight_total)
    : incumbent_(incumbent), soft_weight_total_(soft_weight_total) {}

void Bounds::raise_lower_bound(Cost bound) {
  if (bound > soft_weight_total_) bound = soft_weight_total_;
  assert(!incumbent_.has_model() || bound <= incumbent_.cost());
  if (bound <= lower_) return;
  lower_ = bound;
  // With 3 left out, a part's bound of 2 raises the whole's to 5.
  if (whole_) whole_->raise_lower_bound(left_out_cost_ + lower_);
  if (on_raised) on_raised(lower_, incumbent_.has_model() ? incumbent_.cost() : ~Cost{0});
}

void Bounds::report_to(Bounds& whole, Cost left_out_cost,
                       std::function<Assignment(const Assignment&)> whole_model) {
  assert(whole.soft_weight_total() >= left_out_cost);
  whole_ = &whole;
  left_out_cost_ = left_out_cost;
  // Holds references to both objects, so both must outlive any improvement of this incumbent.
  incumbent_.on_improvement = [&whole, this, lift = std::move(whole_model)](Cost) {
    whole.incumbent().offer(lift(incumbent_.model()));
  };
  // The comparison keeps the subtraction from wrapping: a whole at 4 with 3 left out gives 1.
  if (whole.lower() > left_out_cost) raise_lower_bound(whole.lower() - left_out_cost);
  if (lower_ > 0) whole.raise_lower_bound(left_out_cost + lower_);
}

}  // namespace molvane
