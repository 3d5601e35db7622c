// The core-guided engine's tunables and the techniques it can run without: a plain struct, passed down
// to the engine in the search context (EngineOptions) and set by tests directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {

struct CoreGuidedOptions {
  // Levels with fewer objective literals are always assumed whole (see CoreGuidedSearch::focused).
  std::size_t min_literals_to_focus = 4096;
  // Conflicts for the first core search on instances where solution-improving search can take turns with
  // it; the budget doubles at every turn. Tests set it tiny to make the turns frequent.
  std::int64_t first_conflict_budget = 10000;
  // Off in tests and for benchmarks (MOLVANE_CORE_GUIDED_OFF=minimisation): cores as the SAT solver gives
  // them, as on instances where the minimisation budget runs out.
  bool minimize_cores = true;
  // Groups of objective literals that the hard clauses forbid pairwise are paid for before the search
  // (at_most_one.cpp). Off only in tests.
  bool at_most_ones = true;
  // The formula's symmetries are broken by lex-leader clauses (symmetry_breaking.cpp), once the SAT
  // solver's work (SatOracle::work_done()) reaches symmetry_after_work: the search for them runs beside
  // the first solves, and instances settled before that never wait for it. The search then waits for it
  // at most symmetry_wait_seconds. Off in tests and for benchmarks (MOLVANE_CORE_GUIDED_OFF=symmetries).
  bool break_symmetries = true;
  std::int64_t symmetry_after_work = 10000;
  double symmetry_wait_seconds = 0.5;
  // On instances whose soft clauses all weigh the same, a linear search runs on a thread of its own beside
  // the cores (linear_search_beside.h), when the search may use a second thread (the turns with another
  // engine switch it off). It races the main search, so tests that compare runs switch it off
  // (MOLVANE_CORE_GUIDED_OFF=linear_beside for benchmarks).
  bool linear_search_beside = true;
  // The solution-improving turns on this thread (solution_improving.cpp). Off only in tests: what the
  // search beside does alone.
  bool solution_improving_turns = true;
  // Solution-improving turns in the incumbent's neighbourhood (neighbourhood_search.cpp), where one counter
  // over all violations would not fit (MOLVANE_CORE_GUIDED_OFF=neighbourhood).
  bool neighbourhood_turns = true;
  // The first stage's local search in turns with the cores, from the incumbent (local_search_turns.h),
  // where the cores' solves are cut short by conflict budgets (MOLVANE_CORE_GUIDED_OFF=local_search).
  bool local_search_turns = true;
  // Weight levels halve where the soft weights share a dominant common part (stratification.cpp). Off only
  // in tests.
  bool halving_levels = true;
  // From this many soft clauses of two literals or more, those the incumbent satisfies wait outside the SAT
  // solver until a model falsifies them (deferred_soft_clauses.h): a selector and a clause each, on millions
  // of them, are most of the memory. Tests set it low.
  // (MOLVANE_CORE_GUIDED_OFF=deferral: all at once.)
  bool defer_soft_clauses = true;
  std::size_t defer_soft_clauses_from = 500000;
  // The fewest of them a model brings in at once (deferred_soft_clauses.cpp). Tests set it to 1.
  std::size_t least_deferred_batch = 1024;
  // After this many models in a row that brought some in, with no core between them, all the rest come in
  // with the next: where the solver's models keep falsifying a few more (planted Max-3-SAT, whose hidden
  // model only the whole formula shows: 74 rounds in 20 s and no model of cost 0), the search is not held
  // up for long; where cores come between the models (random Max-2-SAT), the clauses keep waiting.
  std::uint64_t most_deferred_rounds = 12;

  bool operator==(const CoreGuidedOptions&) const = default;
};

}  // namespace molvane
