// The best model found so far, the upper bound of the exact solver's search: only models that pass the
// checker are ever kept.
#pragma once

#include <cassert>
#include <functional>
#include <optional>
#include <utility>

#include "maxsat_core/checker.h"
#include "maxsat_core/instance.h"

namespace molvane {

using maxsat::Assignment;
using maxsat::Cost;
using maxsat::Instance;

class Incumbent {
 public:
  // `should_stop` (may be empty) is asked as each offered model is checked: on millions of clauses the
  // check takes longer than a stop request may wait. Every offer, whoever makes it, asks the same one.
  explicit Incumbent(const Instance& instance, std::function<bool()> should_stop = {})
      : instance_(instance), should_stop_(std::move(should_stop)) {}

  // What came of an offer.
  enum class Verdict {
    kept,           // the new best
    violates_hard,  // some hard clause is false
    not_cheaper,    // a model of the hard clauses, but the best so far costs no more
    cut_short,      // a stop request ended the check: nothing is known of the model
  };

  // Checks `model`; keeps it when every hard clause holds and it is cheaper than the current best.
  // Returns true when it became the new best. A check that a stop request cuts short keeps nothing: only
  // a model checked in full is ever the best (see check_cut_short).
  bool offer(const Assignment& model);
  Verdict last_verdict() const { return last_verdict_; }
  // The last offer returned false because a stop request ended its check, not because of the model.
  bool check_cut_short() const { return last_verdict_ == Verdict::cut_short; }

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
  std::function<bool()> should_stop_;
  Verdict last_verdict_ = Verdict::not_cheaper;
  std::optional<Assignment> model_;
  Cost cost_ = 0;
};

}  // namespace molvane
