#include "exact_solver/shared_state/common_weight_part.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace molvane {
namespace {

constexpr maxsat::Weight kMax = maxsat::kMaxSoftWeight;
constexpr maxsat::Weight kHard = maxsat::kHardWeight;

TEST(CommonWeightPart, OnlyWhenTheResiduesWeighLessThanIt) {
  struct Case {
    const char* name;
    std::vector<maxsat::Weight> weights;  // one unit clause each, on variables of their own
    std::optional<maxsat::Weight> expected;
  };
  const Case cases[] = {
      {"no soft clause", {kHard}, std::nullopt},
      {"unit weights", {5, 5, 5}, std::nullopt},
      {"residues 1 + 2 below 100", {100, 101, 102}, 100},
      {"residues 4 + 5 below 10", {10, 14, 15}, 10},
      {"residues 5 + 6 reach 10", {10, 15, 16}, std::nullopt},
      {"residues exactly the common part", {10, 20}, std::nullopt},
      {"hard clauses do not count", {kHard, 7, 8, kHard}, 7},
      {"light weights are residues alone", {3, 100, 101, 2}, 100},
      {"light weights outweighing the common part", {60, 100, 101}, std::nullopt},
      {"a residue just below the common part", {10, 19}, 10},
      // Four weights near 2^62: their total passes 2^64, the residues stay small.
      {"sums beyond 64 bits", {kMax / 2, kMax / 2 + 1, kMax / 2 + 1, kMax / 2 + 1}, kMax / 2},
      {"the largest weights", {kMax - 1, kMax}, kMax - 1},
      // Residues near 2^62 each, five of them: their sum passes 2^64, and the common part.
      {"residues beyond 64 bits", {kMax / 2 + 1, kMax, kMax, kMax, kMax, kMax}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    maxsat::Instance instance;
    int var = 0;
    for (const maxsat::Weight weight : c.weights) instance.add_clause(std::vector<int>{++var}, weight);
    EXPECT_EQ(common_weight_part(instance), c.expected);
  }
}

}  // namespace
}  // namespace molvane
