/*
 * Gathers the soft weights' extremes, sum and count in one pass, then derives the residues from
 * these alone.
 */
#include "exact_solver/common_weight_part.h"

#include <algorithm>

namespace molvane {

std::optional<maxsat::Weight> common_weight_part(const maxsat::Instance& instance) {
  maxsat::Weight lightest = maxsat::kHardWeight;
  maxsat::Weight heaviest = 0;
  maxsat::Cost total = 0;
  maxsat::Cost soft = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    const maxsat::Weight weight = instance.weights[i];
    // A zero weight would become the lightest, and no residue sum is below 0.
    if (instance.is_hard(i) || weight == 0) continue;
    lightest = std::min(lightest, weight);
    heaviest = std::max(heaviest, weight);
    total += weight;
    ++soft;
  }
  if (soft == 0 || lightest == heaviest) return std::nullopt;
  // Weights 10, 11, 12 leave 33 - 3 * 10 = 3, below 10, so 10 is returned.
  const maxsat::Cost residues = total - soft * lightest;
  if (residues >= lightest) return std::nullopt;
  return lightest;
}

}  // namespace molvane
