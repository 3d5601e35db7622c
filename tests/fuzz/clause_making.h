// Small clause-building helpers the instance families share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/fuzz_instance.h"
#include "tests/fuzz/random.h"

namespace fuzz {

inline Clause hard(std::vector<int> lits) { return Clause{std::move(lits), true, 0, ""}; }
inline Clause soft(std::vector<int> lits, Weight weight) {
  return Clause{std::move(lits), false, weight, ""};
}

// A clause over `length` different variables of 1..num_vars, random signs.
inline std::vector<int> distinct_clause(Random& random, int num_vars, int length) {
  std::vector<int> lits;
  while (static_cast<int>(lits.size()) < std::min(length, num_vars)) {
    const int var = static_cast<int>(random.between(1, num_vars));
    if (std::any_of(lits.begin(), lits.end(), [&](int l) { return std::abs(l) == var; })) continue;
    lits.push_back(random.chance(1, 2) ? var : -var);
  }
  return lits;
}

}  // namespace fuzz
