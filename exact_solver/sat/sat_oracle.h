// The SAT solver as the core-guided engine uses it: clauses in, a solve under assumptions out, with a model
// or a core of failed assumptions. Wraps CaDiCaL so that no other file depends on its interface.
//
//   std::atomic<bool> stop{false};
//   SatOracle oracle(stop, 2);                   // the instance's variables: 1 and 2
//   oracle.add_clause(std::vector{1, -2});       // x2 implies x1
//   const int relax = oracle.new_var();          // 3
//   oracle.add_clause(std::vector{-relax, -1});  // relax forbids x1
//   const std::vector assumptions{relax, 2};
//   if (oracle.solve(assumptions) == SatResult::unsatisfiable) {
//     std::vector<int> not_all;  // the core is {relax, 2}: not both of them
//     for (int lit : oracle.core(assumptions)) not_all.push_back(-lit);
//     oracle.add_clause(not_all);
//   }
//
// (tests/header_example.cmake builds and runs this example.)
//
// Every solve polls the stop flag and, if given, a second one (through a CaDiCaL terminator), and may carry
// a budget of conflicts and one of decisions; a solve cut short by any of them returns SatResult::unknown.
//
// On formulas of millions of literals CaDiCaL's inprocessing (variable elimination, subsumption, rebuilding
// every watch list) runs for seconds between two polls. There a solve runs on a thread of its own while the
// caller waits and looks at the stop flag; on a stop request it returns unknown at once and leaves the
// solve to end by itself. Clauses and kept preferences given meanwhile wait for it, every other call waits
// for it first, so to callers the solver behaves as if the solve had ended; a program that writes its
// answer and ends without freeing the solver never waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "maxsat_core/instance.h"

namespace CaDiCaL {
class Solver;
}

namespace molvane {

class SolveThread;

enum class SatResult { satisfiable, unsatisfiable, unknown };

class SatOracle {
 public:
  // Variables 1..num_vars are the instance's; new_var() hands out the ones after them.
  SatOracle(const std::atomic<bool>& stop_requested, int num_vars);
  ~SatOracle();  // waits for a solve a stop request left running
  SatOracle(const SatOracle&) = delete;
  SatOracle& operator=(const SatOracle&) = delete;

  // Solves from now on end at requests on this flag instead of the one given at construction.
  void stop_on(const std::atomic<bool>& stop_requested);
  // Solves from now on end also when this flag is set (null: no second flag): a search on another thread
  // may have settled what this solve is for.
  void also_stop_on(const std::atomic<bool>* settled_elsewhere);

  // Makes room for variables up to `vars` at once; without it the solver grows its arrays as clauses name
  // new variables, copying them at every doubling. One call that no stop request ends, a second or so for
  // two million variables: reserve_stoppably() (stoppable_reserve.h) makes it on a thread of its own.
  // With `room_after`, CaDiCaL's tables hold that many variables more, for new_var() to hand out without
  // the doubling of every table CaDiCaL makes when a variable passes them (it then holds twice the
  // variables it needs). The room is not made of variables: CaDiCaL would decide each of them, used or
  // not. Only the first reserve, before any clause, makes it. Requires: room_after <= vars.
  void reserve(int vars, int room_after = 0);

  // On a large formula, a variable past the room CaDiCaL's tables hold makes them grow (double) here, on
  // the solving thread, so that a stop request need not wait for the copy.
  int new_var();
  int max_var() const { return max_var_; }

  // Requires: every literal non-zero and of a variable handed out (|lit| <= max_var()).
  void add_clause(std::span<const int> clause);
  void add_unit(int lit) { add_clause(std::span<const int>(&lit, 1)); }

  // A budget < 0: none. Requires: assumptions as for add_clause.
  // Returns unknown at once on a stop request (on the flag given at construction or to stop_on()), even
  // while CaDiCaL does not poll, once the formula has `literals_for_watched_solve()` literals.
  SatResult solve(std::span<const int> assumptions, std::int64_t conflict_budget = -1,
                  std::int64_t decision_budget = -1);

  // The work the solver has done so far, in a unit that does not depend on the machine: conflicts, and
  // decisions at a tenth of a conflict each. Budgets paid in it give the same search on every run.
  std::int64_t work_done() const;

  // From this many literals added on, solves run on a thread of their own (see above); tests set it low.
  void watch_solves_from(std::size_t literals) { watched_from_ = literals; }
  std::size_t literals_for_watched_solve() const { return watched_from_; }
  // Tests only: CaDiCaL itself no longer sees the stop flag (only the second one), as in its long
  // stretches without a poll, so that a watched solve is certain to be left running on a stop request.
  void keep_solver_deaf_to_stop();

  // After satisfiable: the value of a literal, and the instance's variables as an assignment.
  bool value(int lit);
  maxsat::Assignment model(int num_vars);

  // After unsatisfiable: the assumptions that took part in the refutation, in the order they were given.
  std::vector<int> core(std::span<const int> assumptions);
  // What the last solve returned (unknown before any): a solve cut short is never a refutation.
  SatResult last_result() const { return last_result_; }

  // Makes the solver try these values first when it decides, in the next solve only: CaDiCaL's phases
  // set this way override its own saved phases, and kept for good they made refutations several times
  // slower.
  void prefer(const maxsat::Assignment& model);
  // The same for these literals (each made true first), in the next solve only; on top of prefer().
  void prefer_literals(std::span<const int> lits);
  // Makes the solver try this literal true first in every solve from now on; prefer() does not override
  // it (prefer_literals() does, for one solve). Requires: a variable handed out.
  void keep_preferring(int lit);

 private:
  struct StopPoller;
  struct ConflictCounter;
  std::unique_ptr<CaDiCaL::Solver> solver_;
  std::unique_ptr<StopPoller> poller_;
  std::unique_ptr<ConflictCounter> conflict_counter_;
  int max_var_;
  SatResult last_result_ = SatResult::unknown;
  std::size_t literals_added_ = 0;
  std::size_t watched_from_;
  // The variables CaDiCaL's tables hold, as its doubling rule makes them from the reserves; 0: unknown
  // (no reserve made).
  std::int64_t capacity_ = 0;
  void grow_watching_stop();
  std::unique_ptr<SolveThread> solve_thread_;  // once the formula is large
  bool abandoned_ = false;                     // a stop request left its solve running
  // What add_clause() (each clause ended by 0) and keep_preferring() were given meanwhile.
  std::vector<int> deferred_clauses_;
  std::vector<int> deferred_phases_;
  int preferred_vars_ = 0;           // variables 1..this have a phase set for the next solve
  std::vector<int> preferred_lits_;  // and these literals' variables
  // By variable: the sign of the literal keep_preferring() gave, 0 for none.
  std::vector<std::int8_t> kept_;
  int kept_literal(int var) const { return var < static_cast<int>(kept_.size()) ? kept_[var] * var : 0; }
  void restore_phase(int var);  // the kept literal's, or none
  // CaDiCaL's status (10, 20, 0); nothing when a stop request left the solve running.
  std::optional<int> solve_watching_stop();
  void finish_abandoned_solve();
  void forget_preferences();  // after each solve: preferences hold for one solve
};

}  // namespace molvane
