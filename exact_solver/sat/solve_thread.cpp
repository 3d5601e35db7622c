/*
 * Hands jobs from the owner to one long-lived thread through a slot and flags guarded by one
 * mutex: start() fills job_, serve() empties it, runs the job and sets done_, and wait() or
 * finish() takes the result. One condition variable serves both directions, so each waiter checks
 * its own condition again on waking.
 */
#include "exact_solver/sat/solve_thread.h"

#include <utility>

namespace molvane {

SolveThread::~SolveThread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SolveThread::start(std::function<int()> job) {
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  {
    const std::lock_guard<std::mutex> guard(lock_);
    job_ = std::move(job);
    done_ = false;
  }
  changed_.notify_all();
}

std::optional<int> SolveThread::wait(const std::atomic<bool>& stop, std::chrono::milliseconds look_every) {
  std::unique_lock<std::mutex> guard(lock_);
  while (!done_) {
    // Looked at only while done_ is false, so a result already there wins over a stop.
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    // Setting the stop flag notifies nobody; the timeout bounds how long it goes unseen.
    changed_.wait_for(guard, look_every);
  }
  return take_result();
}

int SolveThread::finish() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return done_; });
  return take_result();
}

int SolveThread::take_result() {
  // Cleared before the rethrow, so that a failed job also counts as taken.
  done_ = false;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return result_;
}

// The thread: each job in turn, until the owner closes it (after its last job is done).
void SolveThread::serve() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return closing_ || job_ != nullptr; });
    // Returns only with the slot empty: a job handed over before closing still runs.
    if (job_ == nullptr) return;
    std::function<int()> job = std::exchange(job_, nullptr);
    // Unlocked while the job runs, or wait() could not get the lock back to look at its flag.
    guard.unlock();
    int result = 0;
    std::exception_ptr failure;
    try {
      result = job();
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    result_ = result;
    failure_ = failure;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace molvane
