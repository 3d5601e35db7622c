#include "maxsat_core/stop_signals.h"

#include <signal.h>

#include <cstdio>

namespace maxsat {

namespace {

// Lock-free, hence safe to store to from a signal handler.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void request_stop(int) { stop_requested.store(true, std::memory_order_relaxed); }

// True when the signal was ignored when we started: whoever started us chose that it should not reach us.
bool inherited_as_ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

}  // namespace

const std::atomic<bool>& install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or open returns, and the flag gets looked at
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (inherited_as_ignored(signal_number)) continue;
    if (sigaction(signal_number, &action, nullptr) != 0) std::perror("sigaction");
  }
  return stop_requested;
}

}  // namespace maxsat
