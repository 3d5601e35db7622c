// The reference answer by enumeration: every assignment of the variables that occur (at most
// kMaxOracleVars of them), costs summed in 128 bits.
#pragma once

#include <optional>

#include "fuzz_instance.h"

namespace fuzz {

inline constexpr int kMaxOracleVars = 22;

struct OracleAnswer {
  bool hard_satisfiable = false;
  Cost optimum = 0;  // when hard_satisfiable
};

// Nothing when more than kMaxOracleVars variables occur.
std::optional<OracleAnswer> solve_by_enumeration(const Instance& instance);

}  // namespace fuzz
