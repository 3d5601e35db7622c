// The core-guided engine. What it does, where, and after whom (references below, cited by number):
// - OLL [1, 2]: each core's lightest weight is paid, and the core is relaxed by a totalizer [9] whose
//   outputs, extended incrementally [3], become objective literals (relaxation.cpp, totalizer.h).
// - Stratification by weight levels [4], with the diversity rule [5] and halving levels where the
//   weights share a dominant common part (stratification.cpp, assumptions.h).
// - Weight-aware core extraction [6]: the literals a core creates wait for the next model (assumptions.h).
// - A focus on the objective literals some model falsified, on very many of them (assumptions.h).
// - Core minimisation, deletion-based under a work budget [5] (minimisation.cpp, check_budget.cpp).
// - Intrinsic at-most-one constraints among objective literals [5] (at_most_one.cpp).
// - Hardening [4]: literals heavier than the gap to the incumbent become units (hardening.cpp).
// - Solution-improving (linear) search [7], in turns with the cores after them [10], over one violation
//   counter (solution_improving.cpp, violation_counter.h), and on a thread of its own beside them
//   (linear_search_beside.h, linear_search_take_up.cpp).
// - Large neighbourhood search [11] near the incumbent, where one counter over all violations is too
//   large (neighbourhood_search.cpp).
// - The first stage's local search in turns with the cores [12] (local_search_take_turns.cpp).
// - Phases from the incumbent [13]: the SAT solver prefers the values of the best model known.
// - On millions of soft clauses, those the incumbent satisfies wait outside the SAT solver until a model
//   falsifies them (deferred_soft_clauses.h): a core over the clauses loaded is a core of the whole.
// - Symmetry breaking by lex-leader clauses [8, 14] from the generators of the formula's symmetries,
//   found with bliss [15] (symmetry_breaking.cpp).
//
// References:
//  [1] Andres, Kaufmann, Matheis, Schaub, "Unsatisfiability-based optimization in clasp", ICLP 2012 (OLL).
//  [2] Morgado, Dodaro, Marques-Silva, "Core-guided MaxSAT with soft cardinality constraints", CP 2014.
//  [3] Martins, Joshi, Manquinho, Lynce, "Incremental cardinality constraints for MaxSAT", CP 2014.
//  [4] Ansotegui, Bonet, Gabas, Levy, "Improving SAT-based weighted MaxSAT solvers", CP 2012
//      (stratification by weight levels, hardening).
//  [5] Ignatiev, Morgado, Marques-Silva, "RC2: an efficient MaxSAT solver", JSAT 2019 (core minimisation
//      under a budget, the diversity rule, intrinsic at-most-one constraints).
//  [6] Berg, Jarvisalo, "Weight-aware core extraction in SAT-based MaxSAT solving", CP 2017.
//  [7] Le Berre, Parrain, "The Sat4j library, release 2.2", JSAT 2010 (linear search SAT-UNSAT).
//  [8] Aloul, Ramani, Markov, Sakallah, "Solving difficult instances of Boolean satisfiability in the
//      presence of symmetry", IEEE TCAD 2003 (lex-leader symmetry-breaking clauses from generators).
//  [9] Bailleux, Boufkhad, "Efficient CNF encoding of Boolean cardinality constraints", CP 2003.
//  [10] Berg, Demirovic, Stuckey, "Core-boosted linear search for incomplete MaxSAT", CPAIOR 2019.
//  [11] Shaw, "Using constraint programming and local search methods to solve vehicle routing
//       problems", CP 1998.
//  [12] Cai, Lei, "Old techniques in new ways: clause weighting, unit propagation and hybridization for
//       maximum satisfiability", Artificial Intelligence 2020.
//  [13] Demirovic, Chu, Stuckey, "Solution-based phase saving for CP: a value-selection heuristic to
//       simulate local search behavior in complete solvers", CP 2018.
//  [14] Crawford, Ginsberg, Luks, Roy, "Symmetry-breaking predicates for search problems", KR 1996.
//  [15] Junttila, Kaski, "Engineering an efficient canonical labeling tool for large and sparse graphs",
//       ALENEX 2007.
//
// The search works on a reformulated objective: a weight for each "objective literal" (an assumption that
// a soft clause holds, or that a totalizer counts below some bound), paid when the literal is false, plus
// `cost_`, the part already proven unavoidable. Every assignment satisfying the clauses costs at most `cost_`
// plus the weights of its false objective literals, with equality for the tightest totalizer outputs.
#pragma once

#include <cassert>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exact_solver/core_guided/assumptions.h"
#include "exact_solver/core_guided/check_budget.h"
#include "exact_solver/core_guided/core_guided_statistics.h"
#include "exact_solver/core_guided/deferred_soft_clauses.h"
#include "exact_solver/core_guided/linear_search_beside.h"
#include "exact_solver/core_guided/local_search_share.h"
#include "exact_solver/core_guided/neighbourhood.h"
#include "exact_solver/core_guided/objective_state.h"
#include "exact_solver/core_guided/soft_violations.h"
#include "exact_solver/sat/sat_oracle.h"
#include "exact_solver/shared_state/common_weight_part.h"
#include "exact_solver/shared_state/core_guided_options.h"
#include "exact_solver/shared_state/local_search_turns.h"
#include "exact_solver/shared_state/search_context.h"
#include "exact_solver/symmetry/formula_symmetries.h"

namespace molvane {

EngineResult solve_core_guided(SearchContext& context, const CoreGuidedOptions& options);

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CoreGuidedSearch {
 public:
  // `hard_clauses`: a SAT solver holding the hard clauses already (the check before the search leaves
  // one), taken over rather than loaded again; null to load them into a solver of its own.
  CoreGuidedSearch(SearchContext& context, const CoreGuidedOptions& options,
                   std::shared_ptr<SatOracle> hard_clauses = nullptr);
  // Its parts refer to one another.
  CoreGuidedSearch(const CoreGuidedSearch&) = delete;
  CoreGuidedSearch& operator=(const CoreGuidedSearch&) = delete;
  // With a linear search beside it for the time of the call, where it applies: it has ended when run()
  // returns.
  EngineResult run();
  const CoreGuidedStatistics& statistics() const { return statistics_; }

 private:
  // The linear search beside as the main loop sees it (linear_search_take_up.cpp).
  struct Beside {
    std::unique_ptr<LinearSearchBeside> running;  // while run() runs, where it applies
    std::unique_ptr<LinearSearchBeside> stopped;  // freed with the search
    std::uint64_t model_taken = 0;                // the version of its models last looked at
    bool sought = false;                          // once per search
  };

  // The instance into the oracle (objective.cpp).
  // True when a stop request has come, looked at for every thousandth `index` of a long pass.
  bool stopping_at(std::size_t index) const;
  void add_hard_clauses();
  void add_soft_clauses();
  bool add_objective_term(int lit, Cost weight);  // true when `lit` is new
  Cost load_deferred_falsified();                 // deferred_soft_clauses.cpp
  Cost load_deferred(std::vector<DeferredSoftClauses::Held>& taken,
                     const std::vector<std::uint8_t>& falsified, std::size_t batch);
  void guard_deferred();
  bool drop_deferred_guard();
  void note_unit_weight();

  // Symmetry breaking (symmetry_breaking.cpp): the search for the formula's symmetries starts before the
  // formula is loaded; its generators' lex-leader clauses join the oracle before the first solve after
  // symmetry_after_work.
  void start_symmetry_search();
  void take_up_symmetries();

  // Intrinsic at-most-one constraints (at_most_one.cpp).
  void replace_at_most_ones();
  bool find_at_most_ones();
  void pay_at_most_one(const std::vector<int>& group);

  // The main loop and its steps (core_guided.cpp).
  struct CoreSolve {
    SatResult result;
    std::int64_t work;  // SatOracle::work_done() during the solve
  };
  EngineResult search();
  bool begin_search();
  std::optional<EngineResult> between_solves();
  CoreSolve core_solve(std::span<const int> assumed);
  std::optional<EngineResult> take_core(std::span<const int> assumed);
  std::optional<EngineResult> take_model();
  std::optional<EngineResult> take_turns(std::int64_t solve_work);
  bool release_held_back_terms();
  void record_model();
  bool proved_optimal();
  EngineResult finish_last_level();
  EngineResult finish_without_core();
  EngineResult inconsistency(const char* what);
  void report_lower_bound();

  // Invariants, checked by asserts: a core names distinct literals among those assumed, each still with a
  // weight; the lower bound passes no checked model's cost unless hardening made the clauses conditional.
  bool valid_core(std::span<const int> core, std::span<const int> assumed) const;
  bool bound_below_incumbent() const;

  // Cores: paying and relaxing them (relaxation.cpp), and what shrinks them or finds them heavier.
  void process_core(std::vector<int> core);
  void relax_core(const std::vector<int>& core, Cost weight);
  void process_sum(int lit, Cost weight);
  void minimize_core(std::vector<int>& core);  // minimisation.cpp
  // A solve that minimisation makes, under the work budget of checks_.
  SatResult extra_solve(std::span<const int> assumptions);

  // Solution-improving search, taking turns with the cores (solution_improving.cpp).
  std::optional<EngineResult> improve_solution();
  void double_conflict_budget();
  SatResult improving_solve(std::span<const int> assumptions);
  std::optional<EngineResult> take_improving_model(const char* what);
  bool linear_search_applies() const;
  int violations_allowed_below_incumbent() const;

  // Solution-improving search near the incumbent (neighbourhood_search.cpp).
  bool neighbourhood_applies() const;
  std::optional<EngineResult> improve_in_neighbourhood();
  std::optional<EngineResult> take_neighbourhood_core(std::span<const int> assumed);

  // Local search in turns (local_search_take_turns.cpp).
  bool local_search_turns_apply() const;
  // `solve_work`: what the core solve that ran out of budget did (SatOracle::work_done()).
  std::optional<EngineResult> take_local_search_turn(std::int64_t solve_work);

  // The linear search beside (linear_search_take_up.cpp): started and stopped around search(); its models
  // and its refutation are taken up between solves.
  void start_linear_search_beside();
  bool linear_search_beside_applies() const;
  std::optional<EngineResult> take_up_linear_search_beside();
  std::optional<EngineResult> take_up_model_beside();
  bool refutation_beside_closes() const;
  void stop_linear_search_beside();

  // Weight levels halve where the soft weights share a dominant common part (stratification.cpp).
  bool halving_levels() const { return options_.halving_levels && common_weight_part(instance_).has_value(); }

  // Hardening (hardening.cpp).
  void harden();
  void harden_literal(int lit);

  SearchContext& context_;
  const CoreGuidedOptions options_;
  const Instance& instance_;
  const bool hard_clauses_loaded_;           // the oracle came from the hard-part check
  std::shared_ptr<SatOracle> oracle_owner_;  // the hard-part check's solver, or one of its own
  SatOracle& oracle_;
  CheckBudget checks_;  // of core minimisation
  // The reserve for the set-up when a stop request came first: it still works on the oracle, which is then
  // never used again (stoppable_reserve.h).
  std::shared_ptr<void> unfinished_reserve_;
  ObjectiveState objective_;
  Cost cost_ = 0;              // lower bound proven by cores
  Cost constant_cost_ = 0;     // empty soft clauses: paid by every model
  bool conditional_ = false;   // clauses were added that hold only for models cheaper than the incumbent
  SoftViolations violations_;  // where the soft clauses all weigh the same
  std::unique_ptr<SymmetrySearch> symmetry_search_;  // until its generators are taken up
  Beside beside_;
  std::int64_t conflict_budget_ = -1;  // for each core search when solution-improving search can take over
  bool at_most_ones_sought_ = false;   // once per search, also when run() is called again after a stop
  CoreGuidedStatistics statistics_;
  SearchAssumptions assumptions_{context_,           options_,   halving_levels(), objective_.literals,
                                 objective_.weights, statistics_};
  Neighbourhood neighbourhood_{instance_, violations_.literals, violations_.clauses};  // of the incumbent
  std::unique_ptr<LocalSearchTurns> local_search_;  // from the first turn on
  LocalSearchShare local_search_share_;

  // On large instances, the soft clauses the incumbent satisfied at the start, until a model falsifies them;
  // while any wait, the techniques that count violations over all soft clauses stay off.
  DeferredSoftClauses deferred_soft_;
  bool deferring_ = false;
};

}  // namespace molvane
