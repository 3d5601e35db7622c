// The reference answer by enumeration: every assignment of the variables that occur (at most
// kMaxOracleVars of them), costs summed in 128 bits. It works on the campaign's own instances, not on the
// solver's reader's, so that a fault in the reader cannot hide in the reference answer too: that is why
// it does not use the tests' shared brute force (test_support/brute_force.h).
#pragma once

#include <optional>
#include <string>

#include "tests/fuzz/fuzz_instance.h"

namespace fuzz {

inline constexpr int kMaxOracleVars = 22;

struct OracleAnswer {
  bool hard_satisfiable = false;
  Cost optimum = 0;  // when hard_satisfiable
};

// Nothing when more than kMaxOracleVars variables occur.
std::optional<OracleAnswer> solve_by_enumeration(const Instance& instance);

// The enumerated answer, or for larger instances the planted optimum; nothing when neither is known.
std::optional<OracleAnswer> reference_answer(const Instance& instance);

// When an instance both carries a planted optimum and can be enumerated: what is wrong with the planting
// (the generator's own fault), or nothing when the two agree.
std::optional<std::string> planting_disagrees(const Instance& instance);

}  // namespace fuzz
