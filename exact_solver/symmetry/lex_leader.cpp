/*
 * Turns each generator into its own chain of clauses, passed to the caller's callbacks as they are
 * made. Generators draw in order on one clause budget, so later ones may get none.
 */
#include "exact_solver/symmetry/lex_leader.h"

#include <algorithm>
#include <optional>

namespace molvane {

namespace {

// One generator's chain, as long as the limits let it be. `agreed` is e_{i-1}: none before the first
// position, where the chain holds unconditionally.
std::size_t add_chain(const LiteralPermutation& generator, std::size_t max_positions,
                      std::size_t clauses_left, const std::function<int()>& new_var,
                      const std::function<void(std::span<const int>)>& add_clause) {
  std::size_t added = 0;
  std::optional<int> agreed;
  std::vector<int> clause;
  const auto emit = [&](std::initializer_list<int> lits) {
    clause.clear();
    if (agreed) clause.push_back(-*agreed);
    clause.insert(clause.end(), lits);
    // The span views a buffer the next clause overwrites, so a callback that keeps it must copy.
    add_clause(clause);
    ++added;
  };
  const std::size_t positions = std::min(max_positions, generator.images.size());
  // A position emits up to three clauses; requiring room for three never leaves one half written.
  for (std::size_t i = 0; i < positions && added + 3 <= clauses_left; ++i) {
    const auto [var, image] = generator.images[i];
    if (image == -var) {
      emit({-var});
      break;
    }
    emit({-var, image});
    // No later position would read another agreement variable.
    if (i + 1 == positions) break;
    const int next = new_var();
    // Swapping 1 and 2 with fresh variable 3 gives {-1, 2}, {-1, -2, 3}, {1, 2, 3}, then {-3, -2,
    // 1}.
    emit({-var, -image, next});
    emit({var, image, next});
    agreed = next;
  }
  return added;
}

}  // namespace

std::size_t add_lex_leader_clauses(const std::vector<LiteralPermutation>& generators,
                                   const LexLeaderLimits& limits, const std::function<int()>& new_var,
                                   const std::function<void(std::span<const int>)>& add_clause) {
  std::size_t added = 0;
  for (const LiteralPermutation& generator : generators) {
    if (added + 3 > limits.max_clauses) break;
    added += add_chain(generator, limits.max_variables_per_generator, limits.max_clauses - added, new_var,
                       add_clause);
  }
  return added;
}

}  // namespace molvane
