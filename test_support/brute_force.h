// The optimum of a small instance by trying every assignment of its variables (the variables that occur:
// the reader numbers only those), and model checking written apart from the solver's own checker. Costs
// are 128-bit, so sums of weights near 2^63 do not overflow.
#pragma once

#include <optional>

#include "maxsat_core/instance.h"

namespace test_support {

// Does the assignment satisfy every hard clause, and what does it cost?
struct Check {
  bool hard_satisfied = true;
  maxsat::Cost cost = 0;
};
Check check_model(const maxsat::Instance& instance, const maxsat::Assignment& model);

// The optimum over all 2^num_vars assignments, with one optimal model; nothing when the hard clauses
// have no model.
struct BruteForce {
  maxsat::Cost optimum = 0;
  maxsat::Assignment model;
};
std::optional<BruteForce> brute_force(const maxsat::Instance& instance);

// Some model of the hard clauses that is not optimal, and some assignment violating a hard clause, when
// there are such.
std::optional<maxsat::Assignment> worse_model(const maxsat::Instance& instance, maxsat::Cost optimum);
std::optional<maxsat::Assignment> invalid_model(const maxsat::Instance& instance);

}  // namespace test_support
