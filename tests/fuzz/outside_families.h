// Families shaped like the generators outside testers use: random clauses of 1-6 literals with
// tautologies and repeated literals, weights spread over the whole 64-bit range or sharing a huge common
// part, weights in lexicographic layers, and the edge shapes (no hard clauses, only hard clauses, most of
// the declared variables unused).
#pragma once

#include "tests/fuzz/generator.h"
#include "tests/fuzz/random.h"

namespace fuzz {

Instance wide_random(Random& random, const GeneratorLimits& limits);
Instance spread_weights(Random& random, const GeneratorLimits& limits);
Instance common_part(Random& random, const GeneratorLimits& limits);
Instance lexicographic_layers(Random& random, const GeneratorLimits& limits);
Instance hard_only(Random& random, const GeneratorLimits& limits);
Instance unused_vars(Random& random, const GeneratorLimits& limits);

// The planted part of `common-part` at a chosen size (weights B + r, all in overlapping cores or kept
// true by the hidden assignment), so that its planting can be checked by enumeration on small ones.
Instance planted_common_part(Random& random, int min_vars, int max_vars);

}  // namespace fuzz
