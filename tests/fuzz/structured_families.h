// Families shaped like the structure of real instances: layered hard parts under weights in levels (each
// level outweighing all below it), graph encodings (clique, vertex and set cover), at-most-one groups in
// their common encodings, and instances of thousands of variables whose optimum is planted.
#pragma once

#include "tests/fuzz/generator.h"
#include "tests/fuzz/random.h"

namespace fuzz {

Instance layered_levels(Random& random, const GeneratorLimits& limits);
Instance graph_covers(Random& random, const GeneratorLimits& limits);
Instance at_most_one_groups(Random& random, const GeneratorLimits& limits);
Instance planted_at_scale(Random& random, const GeneratorLimits& limits);

}  // namespace fuzz
