// A local search on a thread of its own beside branch and bound. Branch and bound cuts a node only when
// its bound reaches the incumbent's cost, so an incumbent a few points above the optimum can cost it most
// of its time on instances whose first stage stopped early; a local search often finds the optimum in a
// fraction of a second. Each better model it finds goes to a ModelExchange, from which branch and bound
// takes it up at its next node (bnb_search.h).
//
// It starts only after a short delay, so that instances branch and bound settles at once pay nothing for
// it, and it runs until it stops improving for a while, or until it is stopped (at its next flip) when
// branch and bound ends. Where branch and bound takes turns with another engine, the local search takes
// part in them too: it is parked, between two stretches of flips, while the turn is the other engine's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "exact_solver/shared_state/model_exchange.h"
#include "exact_solver/shared_state/search_context.h"
#include "exact_solver/shared_state/turn_gate.h"
#include "maxsat_core/instance.h"

namespace molvane::bnb {

struct LocalSearchHelperOptions {
  // Branch and bound alone for this long before the local search starts: instances it settles within a
  // second are where the pipeline's time matters most, and a second thread slows it on a busy machine.
  std::chrono::duration<double> delay{0.5};
  // The local search ends after this many flips without a better model, or as many as it took to find
  // the last one when that is more. Every flip is taken from branch and bound when it has every core,
  // so the span is kept short: a few times what the last improvement took on the max-cut instances.
  std::uint64_t flips_without_progress = 500'000;
  std::uint64_t seed = 1;
};

class LocalSearchHelper {
 public:
  // Starts the thread (without one to be had, there is no local search). `lower_bound`: no model costs
  // less; the search ends when it reaches it. `turns` (may be null): the gate of the turns its engine
  // takes, which it passes between stretches of flips once its delay is over.
  LocalSearchHelper(const maxsat::Instance& instance, maxsat::Cost lower_bound, ModelExchange& exchange,
                    const LocalSearchHelperOptions& options, TurnGate* turns = nullptr);
  ~LocalSearchHelper() { stop(); }
  LocalSearchHelper(const LocalSearchHelper&) = delete;
  LocalSearchHelper& operator=(const LocalSearchHelper&) = delete;

  // Ends the search at its next flip and waits for the thread. A caller taking part in the turns stays
  // out of them meanwhile (TurnGate::Absence), or the gate could close on the search parked.
  void stop();

  // After stop(): whether the search got past its delay. The flips it made, up to its last stretch.
  bool started() const { return started_; }
  std::uint64_t flips() const { return flips_.load(std::memory_order_relaxed); }

 private:
  void run();
  bool wait_for_delay();
  void search();

  const maxsat::Instance& instance_;
  const maxsat::Cost lower_bound_;
  ModelExchange& exchange_;
  const LocalSearchHelperOptions options_;
  TurnGate* const turns_;
  std::mutex lock_;
  std::condition_variable stop_requested_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::atomic<std::uint64_t> flips_{0};
  std::thread thread_;  // last: starts once the rest is built
};

// Branch and bound (solve_branch_and_bound) with a LocalSearchHelper beside it that publishes to
// `exchange`; the helper's counters go to context.statistics once it has started.
EngineResult solve_beside_local_search(SearchContext& context, ModelExchange& exchange,
                                       const LocalSearchHelperOptions& options);

}  // namespace molvane::bnb
