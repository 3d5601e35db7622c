/*
 * Turns SIGINT and SIGTERM into one process-wide flag that callers get read-only and must poll.
 */
#include "stop_signals.h"

#include <signal.h>

#include <cstdio>
#include <cstring>

namespace molvane {

namespace {

// Lock-free, hence safe to store to from a signal handler.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Relaxed order is enough, as the flag publishes no other data.
extern "C" void request_stop(int) { stop_requested.store(true, std::memory_order_relaxed); }

}  // namespace

const std::atomic<bool>& install_stop_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  // Restartable system calls resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  // A failure is only reported; that signal keeps its earlier disposition.
  for (int signal_number : {SIGINT, SIGTERM})
    if (sigaction(signal_number, &action, nullptr) != 0) std::perror("molvane: sigaction");
  return stop_requested;
}

}  // namespace molvane
