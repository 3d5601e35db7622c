/*
 * Passes over the positive soft weights three times: for their extremes, for the candidate common
 * part, and for the sum of residues that accepts or rejects it.
 */
#include "exact_solver/shared_state/common_weight_part.h"

#include <algorithm>

namespace molvane {

namespace {

template <typename Visit>
void for_each_soft_weight(const maxsat::Instance& instance, const Visit& visit) {
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (!instance.is_hard(i) && instance.weights[i] > 0) visit(instance.weights[i]);
}

}  // namespace

std::optional<maxsat::Weight> common_weight_part(const maxsat::Instance& instance) {
  maxsat::Weight lightest = maxsat::kHardWeight;
  maxsat::Weight heaviest = 0;
  for_each_soft_weight(instance, [&](maxsat::Weight weight) {
    lightest = std::min(lightest, weight);
    heaviest = std::max(heaviest, weight);
  });
  // A heaviest of 0 means that no soft clause has a positive weight.
  if (heaviest == 0 || lightest == heaviest) return std::nullopt;
  // The common part: the lightest weight of the heavy ones, those of at least half the heaviest.
  maxsat::Weight common = heaviest;
  for_each_soft_weight(instance, [&](maxsat::Weight weight) {
    // Half is rounded up: weights 2, 100 and 103 give a threshold of 52, hence common 100 and
    // residues 2 + 0 + 3 = 5, which is accepted.
    if (weight >= heaviest - heaviest / 2) common = std::min(common, weight);
  });
  maxsat::Cost residues = 0;
  for_each_soft_weight(
      instance, [&](maxsat::Weight weight) { residues += weight >= common ? weight - common : weight; });
  // Weights 50, 60 and 100 fail here: common is 50, the residues 0 + 10 + 50 = 60.
  if (residues >= common) return std::nullopt;
  return common;
}

}  // namespace molvane
