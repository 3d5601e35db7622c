// The neighbourhood R of the incumbent that the solution-improving turns search (neighbourhood_search.cpp):
// which soft clauses may be violated, and a counter over their violations. R only grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "exact_solver/core_guided/violation_counter.h"
#include "exact_solver/sat/sat_oracle.h"
#include "maxsat_core/instance.h"

namespace molvane {

class Neighbourhood {
 public:
  // `violations`: one literal per soft clause, true when it is violated; `violated_clauses`: for each, its
  // soft clause in the instance. Both are read at every call.
  Neighbourhood(const maxsat::Instance& instance, const std::vector<int>& violations,
                const std::vector<std::size_t>& violated_clauses)
      : instance_(instance), violations_(violations), violated_clauses_(violated_clauses) {}

  bool empty() const { return members_.empty(); }
  std::size_t size() const { return members_.size(); }

  // The soft clauses the model violates join R.
  void widen_to(SatOracle& oracle, const maxsat::Assignment& model);

  // The assumptions of a solve: every clause outside R holds, and at most `allowed` clauses of R are
  // violated.
  std::vector<int> assumptions(SatOracle& oracle, int allowed);

  // After a refutation of assumptions() with this core: the assumed clauses outside R that it used join R.
  // False when it used none, which proves that no model violates `allowed` clauses of R or fewer.
  bool widen_by_core(SatOracle& oracle, std::span<const int> core);

 private:
  void add(SatOracle& oracle, std::size_t violation);

  const maxsat::Instance& instance_;
  const std::vector<int>& violations_;
  const std::vector<std::size_t>& violated_clauses_;
  std::vector<std::uint8_t> in_;  // by index into violations_
  std::vector<int> members_;      // the violation literals of R
  std::unique_ptr<ViolationCounter> counter_;
  int bound_ = 0;  // the last solve's assumption on the counter, 0 for none
};

}  // namespace molvane
