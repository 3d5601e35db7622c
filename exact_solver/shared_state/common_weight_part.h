// Weights that share a dominant common part: every soft weight is C + r with 0 <= r, or a residue r alone
// (lighter than C), and the residues of all soft clauses together weigh less than C. A model's cost is C
// times the number of soft clauses of weight C + r it falsifies plus the residues of those it falsifies,
// and the residues can never add up to another C: minimising the cost is minimising that count first,
// then the residues. Such weights come from encodings of two objectives in one, and from fuzzers that draw
// weights near a huge value. The engines use it to keep the count in charge of their bounds (pieces of a
// weight lighter than C only refine the residues); it decides nothing about which model is optimal.
#pragma once

#include <optional>

#include "maxsat_core/instance.h"

namespace molvane {

// C, the lightest soft weight of at least half the heaviest, when the soft clauses carry at least two
// distinct weights and their residues sum (exactly, in 128 bits) to less than C. Nothing otherwise, unit
// weights included.
std::optional<maxsat::Weight> common_weight_part(const maxsat::Instance& instance);

}  // namespace molvane
