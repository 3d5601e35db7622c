// The core-guided engine: OLL with incremental totalizers, stratification, hardening, core minimisation
// under a work budget, and weight-aware core extraction.
//
// References (cited by number next to each technique):
//  [1] Andres, Kaufmann, Matheis, Schaub, "Unsatisfiability-based optimization in clasp", ICLP 2012 (OLL).
//  [2] Morgado, Dodaro, Marques-Silva, "Core-guided MaxSAT with soft cardinality constraints", CP 2014.
//  [3] Martins, Joshi, Manquinho, Lynce, "Incremental cardinality constraints for MaxSAT", CP 2014.
//  [4] Ansotegui, Bonet, Gabas, Levy, "Improving SAT-based weighted MaxSAT solvers", CP 2012
//      (stratification by weight levels, hardening).
//  [5] Ignatiev, Morgado, Marques-Silva, "RC2: an efficient MaxSAT solver", JSAT 2019 (core minimisation
//      under a budget).
//  [6] Berg, Jarvisalo, "Weight-aware core extraction in SAT-based MaxSAT solving", CP 2017.
//  [7] Le Berre, Parrain, "The Sat4j library, release 2.2", JSAT 2010 (linear search SAT-UNSAT).
//  [8] Aloul, Ramani, Markov, Sakallah, "Solving difficult instances of Boolean satisfiability in the
//      presence of symmetry", IEEE TCAD 2003 (lex-leader symmetry-breaking clauses from generators).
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
#include <unordered_map>
#include <vector>

#include "exact_solver/common_weight_part.h"
#include "exact_solver/core_guided/core_guided_options.h"
#include "exact_solver/core_guided/deferred_soft_clauses.h"
#include "exact_solver/core_guided/linear_search_beside.h"
#include "exact_solver/core_guided/literal_weights.h"
#include "exact_solver/core_guided/totalizer.h"
#include "exact_solver/local_search_turns.h"
#include "exact_solver/sat_oracle.h"
#include "exact_solver/search_context.h"
#include "exact_solver/symmetry/formula_symmetries.h"

namespace molvane {

EngineResult solve_core_guided(SearchContext& context, const CoreGuidedOptions& options);

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
  std::uint64_t deferred_rounds = 0;  // models that brought some in

  // One line of `name value` pairs, for the program's `c` statistics line.
  std::string text() const;
};

class CoreGuidedSearch {
 public:
  CoreGuidedSearch(SearchContext& context, const CoreGuidedOptions& options);
  // With a linear search beside it for the time of the call, where it applies: it has ended when run()
  // returns.
  EngineResult run();
  const CoreGuidedStatistics& statistics() const { return statistics_; }

 private:
  // Where an objective literal "fewer than k inputs true" comes from.
  struct SumOutput {
    int totalizer;  // index into totalizers_
    int k;
  };

  // The instance into the oracle (objective.cpp).
  // True when a stop request has come, looked at for every thousandth `index` of a long pass.
  bool stopping_at(std::size_t index) const;
  void add_hard_clauses();
  void add_soft_clauses();
  bool add_objective_term(int lit, Cost weight);  // true when `lit` is new
  Cost load_deferred_falsified();                 // deferred_soft_clauses.cpp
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

  // The main loop's steps (core_guided.cpp).
  EngineResult search();
  // The level's literals; only some of them once a stop request has come.
  std::vector<int> assumptions() const;
  std::vector<int> focused(std::vector<int> at_level);
  void keep_assumed(std::vector<int>& assumed) const;
  Cost note_model();
  bool in_focus(int lit) const;
  void add_to_focus(int lit);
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
  // The solves that minimisation makes, under a work budget (check_budget.cpp).
  void earn_check_work();
  SatResult extra_solve(std::span<const int> assumptions);
  bool check_work_left() const;

  // Weight-aware core extraction (weight_aware_delay.cpp).
  void delay_objective_term(int lit, Cost weight);
  bool release_delayed_terms();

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
  void widen_neighbourhood_to_incumbent();
  void add_to_neighbourhood(std::size_t violation);
  std::vector<int> neighbourhood_assumptions(int allowed);
  std::optional<EngineResult> take_neighbourhood_core(const std::vector<int>& assumed);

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

  // Weight levels (stratification.cpp). next_level_below() means nothing once a stop request has come.
  Cost next_level_below(Cost level) const;
  bool finish_level(Cost falsified);

  // Hardening (hardening.cpp).
  void harden();
  void harden_literal(int lit);

  SearchContext& context_;
  const CoreGuidedOptions options_;
  const Instance& instance_;
  const bool hard_clauses_loaded_;           // the oracle came from the hard-part check
  std::shared_ptr<SatOracle> oracle_owner_;  // the hard-part check's solver, or one of its own
  SatOracle& oracle_;
  // The reserve for the set-up when a stop request came first: it still works on the oracle, which is then
  // never used again (stoppable_reserve.h).
  std::shared_ptr<void> unfinished_reserve_;
  LiteralWeights wght_;                                 // weight of each objective literal (0: retired)
  std::vector<int> objective_;                          // objective literals in order of creation
  std::unordered_map<int, SumOutput> sums_;             // objective literals that are totalizer outputs
  std::vector<std::unique_ptr<Totalizer>> totalizers_;  // one per relaxed core
  std::vector<std::pair<int, Cost>> delayed_;           // new objective literals held back until a model [6]
  std::unique_ptr<SymmetrySearch> symmetry_search_;     // until its generators are taken up
  Cost cost_ = 0;                                       // lower bound proven by cores
  Cost level_ = 0;                                      // only literals this heavy or heavier are assumed
  Cost heaviest_ = 0;                                   // no objective literal weighs more
  bool conditional_ = false;     // clauses were added that hold only for models cheaper than the incumbent
  std::vector<int> violations_;  // one literal per soft clause, true when it is violated
  std::optional<Cost> unit_weight_;             // the weight every soft clause has, if they all have the same
  Cost constant_cost_ = 0;                      // empty soft clauses: paid by every model
  std::unique_ptr<Totalizer> counter_;          // counts violations_, for the solution-improving search
  std::vector<std::size_t> violated_clauses_;   // for each of violations_, its soft clause in the instance
  std::unique_ptr<LinearSearchBeside> beside_;  // while run() runs, where it applies
  std::unique_ptr<LinearSearchBeside> stopped_beside_;  // freed with the search
  std::uint64_t beside_model_taken_ = 0;                // the version of its models last looked at
  bool beside_sought_ = false;                          // once per search
  std::int64_t conflict_budget_ = -1;  // for each core search when solution-improving search can take over
  // Objective literals that some model falsified, by literal index: the ones assumed while they are few.
  std::vector<std::uint8_t> focus_;
  bool focusing_ = false;             // the last solve assumed only the focus
  bool at_most_ones_sought_ = false;  // once per search, also when run() is called again after a stop
  // The solver's work that minimisation may still spend (SatOracle::work_done()): it earns a share of the
  // work the search does to find each core, so that where cores come cheaply, checks cannot take over.
  double extra_solve_work_ = 0;
  std::int64_t work_at_last_core_ = 0;
  CoreGuidedStatistics statistics_;
  const bool halving_levels_ = options_.halving_levels && common_weight_part(instance_).has_value();

  // The neighbourhood: which of violations_ may be violated, their literals, and the counter over them.
  std::vector<std::uint8_t> in_neighbourhood_;
  std::vector<int> neighbourhood_;
  std::unique_ptr<Totalizer> neighbourhood_counter_;
  int neighbourhood_bound_ = 0;                     // the last solve's assumption on the counter, 0 for none
  std::unique_ptr<LocalSearchTurns> local_search_;  // from the first turn on
  int local_search_halvings_ = 0;                   // of its share (local_search_take_turns.cpp)

  // On large instances, the soft clauses the incumbent satisfied at the start, until a model falsifies them;
  // while any wait, the techniques that count violations over all soft clauses stay off.
  DeferredSoftClauses deferred_soft_;
  bool deferring_ = false;
};

}  // namespace molvane
