// Weighted independent-set problems of up to 48 vertices, in the clique encoding (a soft unit per vertex,
// a hard "not both" clause per conflict), the vertex cover encoding (the same with every sign flipped) or a
// mix of the two, the optimum planted by an exact search of the generator's own.
#pragma once

#include "tests/fuzz/generator.h"
#include "tests/fuzz/random.h"

namespace fuzz {

Instance weighted_cliques(Random& random, const GeneratorLimits& limits);

}  // namespace fuzz
