// What each technique of the core-guided search did (statistics.cpp prints it).
#pragma once

#include <cstdint>
#include <string>

namespace molvane {

// What each technique did, for tests that check it still does something.
struct CoreGuidedStatistics {
  std::uint64_t cores = 0;
  std::uint64_t minimized_literals = 0;  // dropped from cores by minimisation
  std::uint64_t hardened_literals = 0;
  std::uint64_t levels = 0;                     // weight levels after the first
  std::uint64_t cores_while_delayed = 0;        // found while new sum literals were held back
  std::uint64_t improving_solves = 0;           // solves of the solution-improving search
  std::uint64_t focused_solves = 0;             // main-loop solves that assumed only the focus
  std::uint64_t levels_passed = 0;              // levels the last model satisfied, not solved
  std::uint64_t at_most_ones = 0;               // groups of pairwise conflicting objective literals paid for
  std::uint64_t symmetry_generators = 0;        // generators of the formula's symmetries, broken
  std::uint64_t symmetry_clauses = 0;           // lex-leader clauses added for them
  std::uint64_t symmetry_search_abandoned = 0;  // 1 when the search for them took too long
  std::uint64_t beside_solves = 0;              // of the linear search beside (linear_search_beside.h)
  std::uint64_t beside_models_published = 0;
  std::uint64_t beside_models_taken = 0;  // that became the incumbent
  std::uint64_t beside_proofs_taken = 0;  // 1 when its refutation ended the search
  double core_search_seconds = 0;         // in the main loop's solves
  double extra_solve_seconds = 0;         // in minimisation
  double improving_seconds = 0;           // in the solution-improving search
  // The SAT solver's work (SatOracle::work_done()) in the main loop's solves and in the solution-improving
  // search: unlike the seconds, the same on every run, so that tuning can compare runs on a busy machine.
  std::int64_t core_search_work = 0;
  std::int64_t improving_work = 0;

  // The turns that keep improving the incumbent while the cores' solves run out of budget.
  std::uint64_t neighbourhood_solves = 0;  // of the search near the incumbent
  std::uint64_t neighbourhood_models = 0;  // that lowered the incumbent
  std::uint64_t local_search_turns = 0;    // turns of the local search (local_search_turns.h)
  std::uint64_t local_search_flips = 0;
  std::uint64_t local_search_models = 0;  // that lowered the incumbent
  double local_search_seconds = 0;

  // Soft clauses kept out of the SAT solver at the start (deferred_soft_clauses.h), and those loaded since.
  std::uint64_t deferred_soft_clauses = 0;
  std::uint64_t deferred_loaded = 0;
  std::uint64_t deferred_rounds = 0;   // models that brought some in
  std::uint64_t deferred_guarded = 0;  // those that went in behind the one guard literal at last

  // One line of `name value` pairs, for the program's `c` statistics line.
  std::string text() const;
};

}  // namespace molvane
