// Polls the caller's terminate callback while a solve runs, and turns a request to stop into the stop flag
// every engine already watches: the engines need no hook of their own, and their worker threads see the
// request as they see a signal in the program.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace molvane::library {

class TerminateWatch {
 public:
  // Calls `terminate` at once (in this thread), then every `kInterval` from a thread of its own until it
  // returns true (which sets `stop`) or the watch ends. An empty `terminate` watches nothing.
  TerminateWatch(const std::function<bool()>& terminate, std::atomic<bool>& stop);
  // Returns once no call is running: the callback is never called after this.
  ~TerminateWatch();
  TerminateWatch(const TerminateWatch&) = delete;
  TerminateWatch& operator=(const TerminateWatch&) = delete;

  static constexpr std::chrono::milliseconds kInterval{2};

 private:
  void poll(const std::function<bool()>& terminate, std::atomic<bool>& stop);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace molvane::library
