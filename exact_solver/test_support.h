// Helpers shared by the exact solver's tests: random small instances from a seed, a brute-force optimum, and
// an answer check that does not rely on the solver's own checker.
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

// Does the assignment satisfy every hard clause, and what does it cost? Written apart from the solver.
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

// The instance written out in the given format.
std::string to_text(const maxsat::Instance& instance, maxsat::Format format);

// The model of a `v` line in either form; nothing when the line is malformed.
std::optional<maxsat::Assignment> parse_v_line(const std::string& line, int num_vars);

}  // namespace molvane::testing
