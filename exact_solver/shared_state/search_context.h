// What a search engine of the exact solver shares with the program around it: the instance, the bounds
// (shared_state/bounds.h: the best checked model so far and the proven lower bound), the request to stop, the
// options, and the text of a failure and of the statistics for the answer's `c` lines. Three hand-offs ride
// along, as they cross the one entry point every engine has (engines.h): the SAT solver the hard-clause
// check leaves for core-guided search, what engines hand over to outlive the answer, and the gate of an
// engine parked between turns. What one step alone takes is its parameter instead (the instance the greedy
// start may borrow: pre_search/before_search.h; the hard clauses' solver, once out of the context: the
// core-guided search's constructor).
//
// Engines never print anything themselves; they offer models to the incumbent (which checks them) and raise
// the lower bound. The program alone decides what to print, and claims an optimum only when the lower bound
// has met the cost of a checked model. Contexts made for a part of the work (each engine's turn, each cube of
// branch and bound) share the bounds of the instance they search rather than keep bounds of their own.
#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "exact_solver/shared_state/bounds.h"
#include "exact_solver/shared_state/engine_options.h"
#include "exact_solver/shared_state/incumbent.h"
#include "exact_solver/shared_state/turn_gate.h"
#include "maxsat_core/instance.h"

namespace molvane {

class SatOracle;

struct SearchContext {
  // With bounds of its own, over `best`.
  SearchContext(const Instance& instance_to_solve, Incumbent& best, const std::atomic<bool>& stop)
      : instance(instance_to_solve),
        own_bounds_(best, instance_to_solve.total_soft_weight()),
        bounds(own_bounds_),
        incumbent(best),
        stop_requested(stop) {}
  // Sharing `shared`, the bounds of `instance_to_solve` that another context made.
  SearchContext(const Instance& instance_to_solve, Bounds& shared, const std::atomic<bool>& stop)
      : instance(instance_to_solve),
        own_bounds_(shared.incumbent(), instance_to_solve.total_soft_weight()),
        bounds(shared),
        incumbent(shared.incumbent()),
        stop_requested(stop) {
    assert(shared.soft_weight_total() == instance_to_solve.total_soft_weight());
  }
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  const Instance& instance;

 private:
  Bounds own_bounds_;  // unused when the bounds are shared

 public:
  Bounds& bounds;
  Incumbent& incumbent;                     // the bounds' incumbent
  const std::atomic<bool>& stop_requested;  // set by SIGINT / SIGTERM: return as soon as possible
  // What the user set for the engines (threads, techniques switched off); a context made for a part of the
  // search copies its parent's.
  EngineOptions options;
  std::string failure;     // set with gave_up when an internal check failed: what went wrong, for a `c` line
  std::string statistics;  // what the engine's techniques did, for a `c` line after the answer's bounds

  // The hand-offs. The SAT solver holding the hard clauses, left by the check that runs before any engine
  // (pre_search/before_search.h); solve_core_guided, or the turns, move it into the core-guided search,
  // which takes it over rather than load them again. Null when there was none or it was taken; another
  // engine leaves it here.
  std::shared_ptr<SatOracle> hard_clauses;
  // What an engine built (the SAT solver with millions of clauses, its maps), handed over instead of freed
  // when it returns: the program writes its answer first and then ends without freeing it, which on large
  // instances took seconds.
  std::shared_ptr<void> engine_state;
  // Adds `state` to engine_state, keeping what is there already (a stop may leave work of several steps);
  // an empty `state` adds nothing.
  void hand_over(std::shared_ptr<void> state);
  // Set only on the context of the engine parked between turns (engine_choice/engine_turns.h, and the
  // workers branch and bound gives a copy of it): the engine calls wait_for_turn() where it looks for a stop
  // request, and is parked there while the turn is the other's.
  TurnGate* turns = nullptr;

  // Only reads the flag: it never waits.
  bool stopping() const { return stop_requested.load(std::memory_order_relaxed); }
  // Where the engine takes turns, waits while the turn is the other engine's; returns at once otherwise.
  void wait_for_turn() const {
    if (turns) turns->pass();
  }
};

enum class EngineResult {
  optimum_proved,      // lower bound == incumbent cost (the incumbent holds an optimal model)
  hard_unsatisfiable,  // the hard clauses alone have no model
  interrupted,         // stop was requested
  gave_up,             // the engine stopped without a proof (limit reached, or an internal check failed)
};

}  // namespace molvane
