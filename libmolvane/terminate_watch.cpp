/*
 * A mutex-guarded flag and a condition variable wake the polling thread as soon as the search
 * ends, so a short search does not wait out a whole interval, and an exception from the search
 * crosses over in `failure`.
 */
#include "libmolvane/terminate_watch.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace molvane::library {

void run_with_terminate_polled(const std::function<void()>& search, const std::function<bool()>& terminate,
                               std::atomic<bool>& stop) {
  if (!terminate) return search();
  if (terminate()) {
    stop.store(true);
    return search();
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        search();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      done = true;
      ended.notify_one();
    });
  } catch (const std::system_error&) {
    return search();
  }
  // Should the callback throw, the search is stopped and joined before the exception goes on.
  struct JoinOnUnwind {
    std::thread& worker;
    std::atomic<bool>& stop;
    ~JoinOnUnwind() {
      if (!worker.joinable()) return;
      stop.store(true);
      worker.join();
    }
  } join_on_unwind{worker, stop};
  bool asked_to_stop = false;
  {
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, kTerminatePollInterval, [&] { return done; })) {
      if (asked_to_stop) continue;
      // The mutex is free while the callback runs, so the worker can set `done` meanwhile; the
      // predicate is checked before each wait, so that notification is not lost.
      lock.unlock();
      asked_to_stop = terminate();
      if (asked_to_stop) stop.store(true);
      lock.lock();
    }
  }
  worker.join();
  // The join orders the worker's write of `failure` before this read, which needs no lock.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace molvane::library
