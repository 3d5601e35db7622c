// Weights that share a dominant common part: every soft weight is C + r with r >= 0, and the residues r of
// all soft clauses together weigh less than C (C is then the lightest weight). A model's cost is C times
// the number of soft clauses it falsifies plus the residues of those, and the residues can never add up
// to another C: minimising the cost is minimising that count first, then the residues. Such weights come
// from encodings of two objectives in one, and from fuzzers that draw weights near a huge value. The
// engines use it to keep the count in charge of their bounds (pieces of a weight lighter than C only
// refine the residues).
#pragma once

#include <optional>

#include "maxsat_core/instance.h"

namespace molvane {

// C, when the soft clauses of non-zero weight carry at least two distinct weights and their residues over
// the lightest one sum (exactly, in 128 bits) to less than it. Nothing otherwise, unit weights included.
std::optional<maxsat::Weight> common_weight_part(const maxsat::Instance& instance);

}  // namespace molvane
