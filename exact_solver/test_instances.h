// Helpers of the exact solver's tests: random small instances from a seed, and reading a `v` line back. The
// brute-force optimum and the model check are in the tests' shared support library (test_support/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane::testing {

struct RandomInstanceShape {
  int max_vars = 14;
  bool weighted = false;
  bool huge_weights = false;  // weights near 2^63-1, so that sums overflow 64 bits
  bool with_hard = false;
};

maxsat::Instance random_instance(std::uint64_t seed, const RandomInstanceShape& shape);

// Maximum weighted independent set on a random dense graph: hard "not both ends" clauses, a soft unit per
// vertex. Its cores overlap heavily and often hold more than one unavoidable violation.
maxsat::Instance random_independent_set(std::uint64_t seed, int max_vars);

// Weighted max-cut on a random graph (x ∨ y and ¬x ∨ ¬y per edge) with some mirrored unit and three-literal
// pairs: every model's mirror image costs the same. Every fifth seed breaks the mirror with one weight.
maxsat::Instance random_mirrored(std::uint64_t seed, int max_vars);

// The model of a `v` line in either form; nothing when the line is malformed.
std::optional<maxsat::Assignment> parse_v_line(const std::string& line, int num_vars);

}  // namespace molvane::testing
