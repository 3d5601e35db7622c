// Random instances for the tests, as text. The brute-force optimum is in the tests' shared support
// library (test_support/).
#pragma once

#include <cstdint>
#include <string>

#include "rng.h"

namespace truvik::testing {

// Random clauses of 1..max_len distinct variables in the header-less format; roughly one clause in
// `hard_every` is hard, soft weights are drawn from [1, max_weight].
inline std::string random_instance(std::uint64_t seed, int vars, int clauses, int max_len, int hard_every,
                                   std::uint64_t max_weight) {
  Rng rng(seed);
  std::string text;
  for (int c = 0; c < clauses; ++c) {
    const bool hard = hard_every > 0 && rng.below(static_cast<std::uint32_t>(hard_every)) == 0;
    text += hard ? "h" : std::to_string(1 + rng.next() % max_weight);
    const int len = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(max_len)));
    for (int i = 0; i < len; ++i) {
      const int var = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(vars)));
      text += rng.coin() ? " " : " -";
      text += std::to_string(var);
    }
    text += " 0\n";
  }
  return text;
}

}  // namespace truvik::testing
