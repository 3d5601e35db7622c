// Random instances for the tests of every module, from a seed: clause lists as text in the header-less
// format, and instances of the shapes the exact engines find hard. The brute-force optimum is in
// brute_force.h.
#pragma once

#include <cstdint>
#include <string>

#include "maxsat_core/instance.h"

namespace test_support {

// Random clauses of 1..max_len variables (repeats allowed: the reader merges them) in the header-less
// format; roughly one clause in `hard_every` is hard (none when 0), soft weights are drawn from
// [1, max_weight].
std::string random_clauses_text(std::uint64_t seed, int vars, int clauses, int max_len, int hard_every,
                                std::uint64_t max_weight);

struct RandomInstanceShape {
  int max_vars = 14;
  bool weighted = false;
  bool huge_weights = false;  // weights near 2^63-1, so that sums overflow 64 bits
  bool with_hard = false;
};

// Up to max_vars variables and four clauses per variable, mostly short, now and then an empty clause or
// a tautology.
maxsat::Instance random_instance(std::uint64_t seed, const RandomInstanceShape& shape);

// Maximum weighted independent set on a random dense graph: hard "not both ends" clauses, a soft unit per
// vertex. Its cores overlap heavily and often hold more than one unavoidable violation.
maxsat::Instance random_independent_set(std::uint64_t seed, int max_vars);

// An independent-set problem in the forms found in practice: each vertex chosen by its positive or (as in
// vertex cover encodings) its negative literal, weights near 2^63-1 (sums beyond 64 bits), small or spread
// over magnitudes, now and then a
// soft unit written twice or a hard unit keeping a vertex out; a fifth to all pairs in conflict.
maxsat::Instance random_weighted_independent_set(std::uint64_t seed, int max_vars);

// Weighted max-cut on a random graph (x ∨ y and ¬x ∨ ¬y per edge) with some mirrored unit and three-literal
// pairs: every model's mirror image costs the same. Every fifth seed breaks the mirror with one weight.
maxsat::Instance random_mirrored(std::uint64_t seed, int max_vars);

// Soft clauses only, of 1..6 random literals (min_width up) over `vars` variables, a third of them
// tautological (dropped as the reader drops them), each weighing base + r with r < spread: weights that
// share a huge common part and differ in their last digits, as fuzzers draw them near a large value.
struct CommonPartShape {
  int vars = 12;
  int clauses = 50;
  int min_width = 1;
  maxsat::Weight base = 13'300'000'000'000'000;
  maxsat::Weight spread = 10'000;
  int light_every = 0;  // every so many clauses weigh a residue alone, below spread (none when 0)
};
maxsat::Instance random_common_part(std::uint64_t seed, const CommonPartShape& shape);

// `pigeons` pigeons and `holes` holes: each pigeon in a hole (a soft clause of weight 1), no two in one
// hole (hard). With more pigeons than holes its optimum needs a refutation of the pigeonhole formula, which
// takes CDCL a number of conflicts exponential in the holes unless its symmetries are broken.
maxsat::Instance pigeons_in_holes(int pigeons, int holes);

// A clique problem on a random graph of `vertices` (seed 7): each vertex a soft unit clause of weight 1 to
// 1000, "not both" (hard) for the pairs that are no edge, about `conflict_percent` in a hundred.
maxsat::Instance clique_problem(int vertices, std::uint64_t conflict_percent);

// Uncapacitated facility location: opening facility f costs open[f], serving customer c from f costs
// distance(c, f); every customer is served by an open facility. Its LP with the "served only by an open
// facility" clauses is nearly always tight, while its cores are many and small. Variables: facility f is
// f + 1, "c served by f" is facilities + c * facilities + f + 1.
maxsat::Instance facility_location(std::uint64_t seed, int facilities, int customers);

// The model a first stage might find for facility_location: the facility that serves every customer
// cheapest, alone.
maxsat::Assignment one_facility_for_all(const maxsat::Instance& instance, int facilities, int customers);

}  // namespace test_support
