// Symmetry breaking [8]: the formula's symmetries map models onto models of the same cost, so lex-leader
// clauses may keep one model of each such set out of many. Refutations then stop going over the same
// ground once for every way of relabelling it: on a graph-mapping instance whose last proof took the SAT
// solver a million conflicts, the whole search ends within a second. The clauses restrict only which of
// equally good models remain, so cores, hardening and bounds stay sound with them, and they may join the
// oracle at any point of the search.
//
// They join at a point fixed by the SAT solver's work, not by the clock, so that the search is the same on
// every run; instances settled with less work never wait for the symmetry search, which on some formulas
// takes longer than their whole solve.
#include <span>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/symmetry/lex_leader.h"

namespace molvane {

void CoreGuidedSearch::start_symmetry_search() {
  if (!options_.break_symmetries) return;
  symmetry_search_ =
      SymmetrySearch::start(instance_, SymmetryLimits{}, [this] { return context_.stopping(); });
}

void CoreGuidedSearch::take_up_symmetries() {
  if (!symmetry_search_ || oracle_.work_done() < options_.symmetry_after_work) return;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(options_.symmetry_wait_seconds));
  if (symmetry_search_->wait_until(deadline, [this] { return context_.stopping(); })) {
    const std::vector<LiteralPermutation>& generators = symmetry_search_->generators();
    statistics_.symmetry_generators = generators.size();
    statistics_.symmetry_clauses = add_lex_leader_clauses(
        generators, LexLeaderLimits{}, [this] { return oracle_.new_var(); },
        [this](std::span<const int> clause) { oracle_.add_clause(clause); });
  } else if (!context_.stopping()) {
    statistics_.symmetry_search_abandoned = 1;
  }
  symmetry_search_.reset();
}

}  // namespace molvane
