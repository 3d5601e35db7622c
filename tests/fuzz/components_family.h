// Instances that fall apart into independent parts: the exact solver settles the parts a known model
// already solves and searches only the others, and the answer must still add up every part's optimum.
#pragma once

#include <vector>

#include "tests/fuzz/generator.h"
#include "tests/fuzz/random.h"

namespace fuzz {

// Parts over disjoint variables, side by side: small random ones, conflicts and parts that one hidden
// assignment satisfies throughout, 22 variables at most (enumerated); or, one time in four, a satisfied
// part of hundreds or thousands of variables beside conflicts, small satisfied parts and sometimes a
// planted-scale part, whose planted optima add up.
// The small random parts come from `small_families` (those of the other families that stay small).
using PartMaker = Instance (*)(Random&, const GeneratorLimits&);
Instance independent_parts(Random& random, const GeneratorLimits& limits,
                           const std::vector<PartMaker>& small_families);

}  // namespace fuzz
