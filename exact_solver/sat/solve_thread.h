// One thread that runs a SAT solver's solves, one at a time, for the thread that owns the solver: that one
// waits, looking at a stop flag, and may stop waiting while the solve goes on (sat_oracle.h). Kept for the
// solver's life, so that thousands of short solves do not each start a thread, and run on one thread, the
// memory allocator's and the caches' favourite.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace molvane {

class SolveThread {
 public:
  SolveThread() = default;
  ~SolveThread();  // waits for the job in progress, if any
  SolveThread(const SolveThread&) = delete;
  SolveThread& operator=(const SolveThread&) = delete;

  // Starts `job` on the thread (started with the first job). Throws std::system_error when no thread can
  // be had. Requires: no job in progress.
  void start(std::function<int()> job);
  // The job's result, or nothing when `stop` was set first (looked at every `look_every`): the job then
  // goes on, and finish() waits for it. Rethrows what the job threw.
  std::optional<int> wait(const std::atomic<bool>& stop, std::chrono::milliseconds look_every);
  int finish();

 private:
  void serve();
  int take_result();  // requires: the lock held and the job done

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::function<int()> job_;  // the job waiting to run
  bool done_ = false;         // its result is there, not taken
  int result_ = 0;
  std::exception_ptr failure_;
  bool closing_ = false;
  std::thread thread_;  // last: started once the rest is set up
};

}  // namespace molvane
