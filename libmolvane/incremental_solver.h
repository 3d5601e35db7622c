// The exact solver behind the C interface: hard clauses, soft literals and assumptions accumulate between
// solves, and each solve runs the program's own search on the problem they make (settle_and_search.h: the
// free lower bound, the greedy start when no model is known, the independent parts a known model solves
// split off, the engine on the rest), with the check of the hard clauses made on a SAT solver of its own.
//
// What a solve keeps from earlier ones, and why it stays sound:
//  - one SAT solver holding every hard clause given so far (and what it learnt), which settles whether the
//    hard clauses and the assumptions have a model at all: hard clauses only ever grow, and assumptions go
//    to it as assumptions, never as clauses;
//  - the models earlier solves found, offered as starting upper bounds: each is checked against the new
//    problem before it counts;
//  - the lower bounds earlier solves proved, under the assumptions they had: a bound proven under fewer
//    assumptions, fewer hard clauses and no heavier soft literals still holds (every model of the new
//    problem is one of the old, and costs no less), so it is raised at once; where a kept model meets it
//    the solve needs no search. Lowering any soft weight forgets them all.
// The engines themselves (their SAT solver with the soft-clause relaxations, or branch and bound) are
// built again at every solve that needs a search: their clauses hold only for the objective and bounds
// of one solve.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exact_solver/shared_state/engine_options.h"
#include "libmolvane/variable_map.h"
#include "maxsat_core/instance.h"

namespace molvane {
class Incumbent;
class SatOracle;
}  // namespace molvane

namespace molvane::library {

using maxsat::Cost;

// The return codes of ipamir_solve.
enum class SolveCode : int {
  interrupted_without_model = 0,
  interrupted_with_model = 10,
  no_model = 20,
  optimum = 30,
  unsupported = 40,
};

// What the last solve took over from earlier ones.
struct Reuse {
  bool model = false;        // a kept model was the starting upper bound
  bool lower_bound = false;  // a kept lower bound was raised at the start
  bool searched = false;     // an engine ran (the solve was not settled before)
  // Independent parts of the problem (components of its variable/clause graph), and those a known model
  // solved, which were split off before the search; both 0 when no split was made.
  std::size_t parts = 0, parts_settled = 0;
};

class IncrementalSolver {
 public:
  IncrementalSolver();
  ~IncrementalSolver();
  IncrementalSolver(const IncrementalSolver&) = delete;
  IncrementalSolver& operator=(const IncrementalSolver&) = delete;

  // A literal of the clause being built, or 0 to end it.
  void add_hard(std::int32_t lit_or_zero);
  // Every model with `lit` true costs `weight`; a later call sets its new weight.
  void add_soft_literal(std::int32_t lit, std::uint64_t weight);
  // For the next solve only.
  void assume(std::int32_t lit);
  // Polled while solving; true stops the search. Empty: never stopped.
  void set_terminate(std::function<bool()> terminate) { terminate_ = std::move(terminate); }

  SolveCode solve();

  // After a solve that gave a model (10, 30): its cost; nothing otherwise.
  std::optional<Cost> objective() const;
  // After a solve that gave a model: lit, -lit, or 0 when its variable was never given; 0 otherwise.
  std::int32_t value(std::int32_t lit) const;
  // After a solve that found no model: whether assumption `lit` took part in the refutation (false for
  // every literal when the hard clauses alone have none).
  bool failed(std::int32_t lit) const;
  // What the last solve proved: no model of its problem costs less. Nothing after a solve that proved no
  // model exists; 0 before any solve and after one that was not carried out.
  std::optional<Cost> lower_bound() const { return lower_bound_; }
  // Adds the hard clause that the last solve's model violates and every other assignment of the variables
  // it gave satisfies. False (nothing added) without a model or in the middle of a hard clause.
  bool block_last_model();
  const Reuse& last_reuse() const { return reuse_; }
  // What the environment set when the solver was made (MOLVANE_THREADS, MOLVANE_CORE_GUIDED_OFF).
  const EngineOptions& options() const { return options_; }
  // A call that could not be carried out: every later solve returns `unsupported`.
  void mark_misused() { misused_ = true; }

 private:
  // A lower bound proven under these (sorted) assumptions, and the model found with it, if any.
  struct Proof {
    std::vector<int> assumptions;
    Cost lower_bound = 0;
    maxsat::Assignment model;  // empty when none
  };

  maxsat::Instance problem(const std::vector<int>& assumptions) const;
  SolveCode search(const std::vector<int>& assumptions);
  std::optional<SolveCode> check_hard_clauses(const std::vector<int>& assumptions, Incumbent& incumbent,
                                              const std::optional<maxsat::Assignment>& greedy);
  void offer_kept_models(Incumbent& incumbent);
  std::optional<Cost> kept_lower_bound(const std::vector<int>& sorted_assumptions) const;
  void keep_proof(std::vector<int> sorted_assumptions, Cost lower_bound, const maxsat::Assignment* model);

  VariableMap variables_;
  maxsat::Instance hard_;         // the hard clauses, in the engines' numbering
  bool empty_clause_ = false;     // an empty hard clause was added: no model from now on
  std::vector<int> open_clause_;  // literals of the hard clause being built
  std::vector<std::uint64_t> cost_if_true_, cost_if_false_;  // by variable: weights of the soft literals
  std::vector<int> assumptions_;
  bool misused_ = false;  // a call was ignored: the problem is not the one the caller meant
  std::function<bool()> terminate_;
  std::atomic<bool> stop_{false};
  EngineOptions options_;  // what the environment set when the solver was made (MOLVANE_THREADS, ...)

  std::unique_ptr<SatOracle> hard_oracle_;  // every hard clause so far
  std::size_t clauses_in_oracle_ = 0;
  std::vector<Proof> proofs_;  // the latest last

  SolveCode last_code_ = SolveCode::unsupported;
  maxsat::Assignment model_;  // the last solve's model, by variable of the engines' numbering
  Cost cost_ = 0;
  std::optional<Cost> lower_bound_ = 0;  // nullopt: no model exists
  std::vector<int> failed_;              // sorted: the assumptions a refutation of the last solve used
  Reuse reuse_;
};

}  // namespace molvane::library
