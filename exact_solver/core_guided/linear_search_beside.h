// A linear (solution-improving) search on a thread of its own beside the core-guided search, for instances
// whose soft clauses all weigh the same. Its own SAT solver holds the hard clauses and a counter over the
// soft clauses' violations, and is asked again and again for a model violating fewer of them than the best
// known; the last such question, refuted, proves the best known model optimal. On instances with few soft
// clauses and a hard refutation at the end this takes a fraction of the time the cores take, on others the
// cores win: beside each other, the search ends with whichever finishes first.
//
// Nothing here touches the Incumbent, which is not thread-safe. The helper publishes its models to a
// ModelExchange and its refutation to an atomic; the core-guided main loop takes them up between solves
// (offering each model to the incumbent, which checks it), and tells the helper the bound its incumbent sets
// through another atomic.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "exact_solver/core_guided/violation_counter.h"
#include "exact_solver/sat/sat_oracle.h"
#include "exact_solver/shared_state/model_exchange.h"
#include "maxsat_core/instance.h"

namespace molvane {

struct LinearSearchBesideStatistics {
  std::uint64_t solves = 0;
  std::uint64_t models_published = 0;
  bool refuted = false;  // proved that no model violates fewer soft clauses than the best known
};

class LinearSearchBeside {
 public:
  // `counted`: the soft clauses whose violations are counted, by index into the instance; copies of a clause
  // are counted once, as the core-guided search pays them together. `start`: a model to try first (empty:
  // none). Starts the thread; without one to be had, the core-guided search goes on alone.
  // Requires: the instance outlives this object; every counted clause is soft and not empty.
  LinearSearchBeside(const maxsat::Instance& instance, std::vector<std::size_t> counted,
                     const std::atomic<bool>& stop_requested, maxsat::Assignment start);
  ~LinearSearchBeside() { stop(); }
  LinearSearchBeside(const LinearSearchBeside&) = delete;
  LinearSearchBeside& operator=(const LinearSearchBeside&) = delete;

  // From the main thread: a model cheaper than the incumbent violates at most `violations` counted clauses.
  // Only ever lowers the bound.
  void bound_by_incumbent(int violations);

  // The models found, each violating fewer counted clauses than the one before.
  ModelExchange& models() { return models_; }

  // Set once the helper has refuted a bound (as refuted_at_most() tells): a flag for the main search's
  // SAT solver to end its solve on, so that the main loop takes up the proof.
  const std::atomic<bool>& refutation_flag() const { return refuted_flag_; }
  // No model violates this many counted clauses or fewer; -1 while nothing was refuted. The models
  // published before the refutation can be taken once this has been read.
  int refuted_at_most() const { return refuted_at_most_.load(std::memory_order_acquire); }

  // Ends the search at the SAT solver's next poll and waits for the thread.
  void stop();

  // After stop().
  LinearSearchBesideStatistics statistics() const;

 private:
  void run();
  bool load();
  bool stopping() const { return stopping_.load(std::memory_order_relaxed); }
  void search();
  int violations_allowed() const;
  std::optional<int> assumption_for(int allowed);
  int violated_by(const maxsat::Assignment& model) const;
  void refute(int allowed);

  const maxsat::Instance& instance_;
  const std::vector<std::size_t> counted_;
  const maxsat::Assignment start_;
  std::unique_ptr<SatOracle> oracle_;
  std::vector<int> violations_;  // one literal per counted clause, true when it is violated
  std::unique_ptr<ViolationCounter> counter_;
  ModelExchange models_;
  std::atomic<int> incumbent_bound_{INT_MAX};  // from the main thread
  int own_bound_ = INT_MAX;                    // from the helper's last model
  std::atomic<int> refuted_at_most_{-1};
  std::atomic<bool> refuted_flag_{false};
  std::atomic<bool> stopping_{false};
  std::uint64_t solves_ = 0;
  std::thread thread_;  // last: starts once the rest is built
};

}  // namespace molvane
