#include "exact_solver/core_guided/literal_weights.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace molvane {
namespace {

using maxsat::Cost;

// Weights past 64 bits (copies of the heaviest soft clauses add up) are kept whole, in either sign of a
// literal, and come back below when a core takes some of them; a literal's table entry grows as needed.
TEST(LiteralWeights, KeepsWeightsOfAnySizeExactly) {
  const Cost heaviest = static_cast<Cost>(INT64_MAX);
  const Cost past_64_bits = (Cost{1} << 64) + 5;
  LiteralWeights weights;
  ASSERT_TRUE(weights.make_room(3, [] { return false; }));
  EXPECT_TRUE(weights.add(2, heaviest));
  EXPECT_FALSE(weights.add(2, heaviest));
  EXPECT_FALSE(weights.add(2, 7));  // 2^64 + 5
  EXPECT_TRUE(weights.at(2) == past_64_bits);
  EXPECT_TRUE(weights.add(-2, 1));
  EXPECT_TRUE(weights.at(-2) == 1 && weights.at(2) == past_64_bits);
  weights.subtract(2, 6);  // 2^64 - 1: the largest that is still kept aside
  EXPECT_TRUE(weights.at(2) == past_64_bits - 6);
  weights.subtract(2, 1);
  EXPECT_TRUE(weights.at(2) == (Cost{1} << 64) - 2);
  weights.set(1000, past_64_bits);  // past the room made
  EXPECT_TRUE(weights.at(1000) == past_64_bits && weights.at(-1000) == 0 && weights.at(999) == 0);
  weights.erase(2);
  EXPECT_TRUE(weights.at(2) == 0);
  EXPECT_TRUE(weights.add(2, 3));  // listed again
  EXPECT_TRUE(weights.at(2) == 3);
}

}  // namespace
}  // namespace molvane
