// An incremental totalizer: a unary count of how many of its input literals are true, built lazily up to the
// bound the search needs and extended on demand.
//
// Bailleux and Boufkhad, "Efficient CNF encoding of Boolean cardinality constraints", CP 2003; the
// incremental bound follows Martins, Joshi, Manquinho and Lynce, "Incremental cardinality constraints for
// MaxSAT", CP 2014.
//
// Only the direction "k inputs true => output k true" is encoded: the search only ever assumes outputs
// false (at most k-1 inputs true), and for that direction these clauses are enough. An output may be true
// while fewer inputs are, which only overstates the count; costs are always recomputed on the instance.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "exact_solver/sat/sat_oracle.h"

namespace molvane {

// Whether a counter over `inputs` literals up to `bound` keeps its encoding small: the linear searches over
// all violations leave an instance with thousands of soft clauses and an incumbent violating thousands of
// them to the cores.
inline bool counter_fits(std::size_t inputs, int bound) {
  constexpr std::size_t kMaxCounterArea = std::size_t{1} << 20;  // inputs times bound
  return bound >= 0 && inputs * static_cast<std::size_t>(bound) <= kMaxCounterArea;
}

class Totalizer {
 public:
  // Encodes outputs 1..bound (capped at the number of inputs).
  // Requires: inputs non-empty (a count of nothing has no outputs), bound >= 1.
  Totalizer(SatOracle& oracle, std::vector<int> inputs, int bound);

  int size() const { return input_count_; }
  int bound() const { return static_cast<int>(nodes_[root_].outputs.size()); }

  // Outputs up to `bound` exist afterwards (capped at the number of inputs).
  void extend(SatOracle& oracle, int bound);

  // Makes every output true for good, so that every clause of the encoding is satisfied and the SAT
  // solver may drop them: for a counter that is no longer asked about. Its outputs mean nothing afterwards.
  void retire(SatOracle& oracle) const;

  // The literal that is true when at least k inputs are true.
  // Requires: 1 <= k <= bound().
  int at_least(int k) const {
    assert(k >= 1 && k <= bound());
    return nodes_[root_].outputs[k - 1];
  }

 private:
  struct Node {
    int left = -1, right = -1;  // children, -1 for an input leaf
    int count = 0;              // inputs below this node
    std::vector<int> outputs;   // outputs[k-1]: at least k inputs below are true
  };

  int build(const std::vector<int>& inputs, int begin, int end);
  void extend_node(SatOracle& oracle, int node, int bound);

  std::vector<Node> nodes_;
  int root_ = 0;
  int input_count_ = 0;
};

}  // namespace molvane
