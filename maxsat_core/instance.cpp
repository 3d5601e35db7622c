#include "maxsat_core/instance.h"

#include <algorithm>
#include <cstdlib>

namespace maxsat {

Cost Instance::total_soft_weight() const {
  Cost total = 0;
  for (Weight w : weights) {
    if (w != kHardWeight) total += w;
  }
  return total;
}

void Instance::add_clause(std::span<const int> lits, Weight weight) {
  for (int lit : lits) num_vars = std::max(num_vars, std::abs(lit));
  literals.insert(literals.end(), lits.begin(), lits.end());
  clause_begin.push_back(literals.size());
  weights.push_back(weight);
}

std::string to_decimal(Cost cost) {
  if (cost == 0) return "0";
  char digits[40];
  int n = 0;
  while (cost != 0) {
    digits[n++] = static_cast<char>('0' + static_cast<int>(cost % 10));
    cost /= 10;
  }
  std::string text(n, '0');
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  return text;
}

}  // namespace maxsat
