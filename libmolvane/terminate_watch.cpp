/*
 * Asks the callback once in the constructor, then polls it from a thread until it returns true or
 * the destructor ends the wait.
 */
#include "libmolvane/terminate_watch.h"

namespace molvane::library {

TerminateWatch::TerminateWatch(const std::function<bool()>& terminate, std::atomic<bool>& stop) {
  if (!terminate) return;
  if (terminate()) {
    stop.store(true);
    return;
  }
  // The thread copies terminate but refers to stop, which must outlive the watch.
  thread_ = std::thread([this, terminate, &stop] { poll(terminate, stop); });
}

TerminateWatch::~TerminateWatch() {
  if (!thread_.joinable()) return;
  {
    // Without the lock, the notification could fall between poll's check of ending_ and its wait,
    // and be lost.
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TerminateWatch::poll(const std::function<bool()>& terminate, std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kInterval, [this] { return ending_; })) {
    // Released so that a slow callback does not block the destructor from setting ending_.
    lock.unlock();
    const bool stop_now = terminate();
    lock.lock();
    if (stop_now) {
      stop.store(true);
      return;
    }
  }
}

}  // namespace molvane::library
