// What a search engine of the exact solver shares with the program around it: the instance, the best
// checked model so far (the upper bound), the proven lower bound, and the request to stop.
//
// Engines never print anything themselves; they offer models to the incumbent (which checks them) and raise
// the lower bound. The program alone decides what to print, and claims an optimum only when the lower bound
// has met the cost of a checked model.
#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "exact_solver/shared_state/engine_options.h"
#include "exact_solver/shared_state/incumbent.h"
#include "exact_solver/shared_state/turn_gate.h"
#include "maxsat_core/instance.h"

namespace molvane {

class ModelExchange;
class SatOracle;

struct SearchContext {
  SearchContext(const Instance& instance_to_solve, Incumbent& best, const std::atomic<bool>& stop)
      : instance(instance_to_solve),
        incumbent(best),
        stop_requested(stop),
        soft_weight_total(instance_to_solve.total_soft_weight()) {}

  const Instance& instance;
  Incumbent& incumbent;
  const std::atomic<bool>& stop_requested;  // set by SIGINT / SIGTERM: return as soon as possible
  Cost lower_bound = 0;                     // proven: no model costs less
  std::function<void(Cost lower, Cost upper)> on_bounds;  // for progress `c` lines (rate-limited by caller)
  // What the user set for the engines (threads, techniques switched off); a context made for a part of the
  // search copies its parent's.
  EngineOptions options;
  std::string failure;     // set with gave_up when an internal check failed: what went wrong, for a `c` line
  std::string statistics;  // what the engine's techniques did, for a `c` line after the answer's bounds
  // The SAT solver holding the hard clauses, left by the check that runs before any engine (the
  // core-guided engine takes it over rather than load them again); null when there was none.
  std::shared_ptr<SatOracle> hard_clauses;
  // No model of the hard clauses costs more: a lower bound is never raised above it.
  const Cost soft_weight_total;
  // What an engine built (the SAT solver with millions of clauses, its maps), handed over instead of freed
  // when it returns: the program writes its answer first and then ends without freeing it, which on large
  // instances took seconds.
  std::shared_ptr<void> engine_state;
  // Adds `state` to engine_state, keeping what is there already (a stop may leave work of several steps);
  // an empty `state` adds nothing.
  void hand_over(std::shared_ptr<void> state);
  // Set while the engine takes turns with another: every look for a stop request is also where the engine
  // waits while the turn is the other's (turn_gate.h).
  TurnGate* turns = nullptr;
  // The instance itself, when its owner lets the greedy start borrow its clause arrays for a while (they
  // are whole again before anything else reads them); without it no greedy start is made.
  Instance* lendable = nullptr;
  // Models a search beside the engine found (model_exchange.h); an engine that looks at them takes each
  // cheaper one up as its incumbent. Null: none.
  ModelExchange* outside_models = nullptr;

  // Raises the lower bound (never lowers it, nor above soft_weight_total) and reports the bounds.
  // Requires: no checked model costs less than `bound` (it never passes the incumbent's cost).
  void raise_lower_bound(Cost bound);
  bool stopping() const {
    if (turns) turns->pass();
    return stop_requested.load(std::memory_order_relaxed);
  }
};

enum class EngineResult {
  optimum_proved,      // lower bound == incumbent cost (the incumbent holds an optimal model)
  hard_unsatisfiable,  // the hard clauses alone have no model
  interrupted,         // stop was requested
  gave_up,             // the engine stopped without a proof (limit reached, or an internal check failed)
};

}  // namespace molvane
