#include "exact_solver/branch_and_bound/bnb_local_search.h"

#include <optional>
#include <system_error>
#include <vector>

#include "greedy_start/clause_formula.h"
#include "local_search/search.h"
#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"

namespace molvane::bnb {

LocalSearchHelper::LocalSearchHelper(const maxsat::Instance& instance, maxsat::Cost lower_bound,
                                     ModelExchange& exchange, const LocalSearchHelperOptions& options,
                                     TurnGate* turns)
    : instance_(instance), lower_bound_(lower_bound), exchange_(exchange), options_(options), turns_(turns) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: branch and bound goes on alone.
  }
}

void LocalSearchHelper::stop() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_.store(true, std::memory_order_relaxed);
  }
  stop_requested_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LocalSearchHelper::run() {
  if (!wait_for_delay()) return;
  const TurnGate::Member member(turns_);  // from here on parked with the engine
  started_ = true;
  const maxsat::QuietPhases quiet;  // a stop request finds branch and bound's phase
  try {
    search();
  } catch (...) {
    // Out of memory, or stopped while setting up: branch and bound does without it.
  }
}

// False when stopped before the delay is over.
bool LocalSearchHelper::wait_for_delay() {
  std::unique_lock<std::mutex> guard(lock_);
  return !stop_requested_.wait_for(guard, options_.delay,
                                   [this] { return stopping_.load(std::memory_order_relaxed); });
}

// Publishing copies the whole model: on a large instance, where better models may come at almost every
// flip at first, a model is published only once the flips since the last publication pay for the copy,
// and the best one is published when the search ends. The flips come in stretches, with a pass of the
// turn gate between two.
void LocalSearchHelper::search() {
  const auto stopped = [this] {
    if (turns_) turns_->pass();
    return stopping_.load(std::memory_order_relaxed);
  };
  greedy::Formula formula = greedy::build_formula(instance_, stopped);
  formula.lower_bound = lower_bound_;
  truvik::SearchParams params;
  params.stall_base_steps = params.stall_max_floor = options_.flips_without_progress;
  params.stall_steps_per_clause = 0;
  truvik::Budget budget{std::chrono::steady_clock::time_point::max(), &stopping_};
  truvik::LocalSearch local_search(formula, params, options_.seed, &budget);

  const std::uint64_t flips_per_publication = formula.num_vars / 16;
  std::optional<std::uint64_t> last_publication;  // the flip
  bool pending = false;
  const auto publish = [&](const truvik::Improvement& improvement) {
    pending = last_publication && improvement.step - *last_publication < flips_per_publication;
    if (pending) return;
    exchange_.publish(*improvement.model);
    last_publication = improvement.step;
  };
  truvik::StopReason reason = truvik::StopReason::step_limit;
  while (reason == truvik::StopReason::step_limit && !stopped()) {
    budget.step_limit = local_search.steps() + maxsat::poll_interval::kSearchStep;
    reason = local_search.run(budget, publish);
    flips_.store(local_search.steps(), std::memory_order_relaxed);
  }
  if (pending && local_search.found_feasible()) exchange_.publish(local_search.best_model());
}

}  // namespace molvane::bnb
