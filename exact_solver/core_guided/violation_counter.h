// "At most k of these literals are true", for the searches that ask for a model violating fewer soft
// clauses than the best known: a totalizer over the violation literals, encoded on the first question up
// to the bound it needs and extended when a later question allows more.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "exact_solver/core_guided/totalizer.h"
#include "exact_solver/sat/sat_oracle.h"

namespace molvane {

class ViolationCounter {
 public:
  // Requires: violations non-empty.
  explicit ViolationCounter(std::vector<int> violations) : violations_(std::move(violations)) {}

  std::size_t size() const { return size_; }

  // The literal to assume for "at most `allowed` of the violations are true".
  // Requires: 0 <= allowed < size().
  int at_most(SatOracle& oracle, int allowed);

  // Makes the encoding's clauses satisfied for good (Totalizer::retire): for a counter no longer asked
  // about, whose clauses the SAT solver may then drop.
  void retire(SatOracle& oracle) const;

 private:
  std::vector<int> violations_;  // until the first question encodes them
  std::size_t size_ = violations_.size();
  std::unique_ptr<Totalizer> count_;
};

}  // namespace molvane
