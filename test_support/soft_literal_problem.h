// What a test of the library's C interface knows of the problem it asked, kept apart from the library:
// hard clauses and soft literals (a literal that costs its weight when true), as the interface takes them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "maxsat_core/instance.h"

namespace test_support {

struct SoftLiteralProblem {
  int num_vars = 0;
  std::vector<std::vector<int>> hard;
  std::map<int, std::uint64_t> soft;  // literal -> what it costs when true

  // The weighted instance of the problem under these assumptions: a soft literal l of weight w is the soft
  // clause (-l) of weight w, in two halves when w is too heavy for one soft clause.
  maxsat::Instance instance(const std::vector<int>& assumptions) const {
    maxsat::Instance instance;
    instance.num_vars = num_vars;
    for (const std::vector<int>& clause : hard) instance.add_clause(clause, maxsat::kHardWeight);
    for (int lit : assumptions) instance.add_clause(std::vector<int>{lit}, maxsat::kHardWeight);
    for (const auto& [lit, weight] : soft) {
      const std::vector<int> negation{-lit};
      if (weight > maxsat::kMaxSoftWeight) {
        instance.add_clause(negation, weight / 2);
        instance.add_clause(negation, weight - weight / 2);
      } else if (weight > 0) {
        instance.add_clause(negation, weight);
      }
    }
    return instance;
  }
};

}  // namespace test_support
