#include "maxsat_core/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace maxsat {

namespace {

// Lock-free, hence safe to use from a signal handler.
std::atomic<bool> stop_requested{false};
std::atomic<const char*> current_phase{"starting"};
thread_local int quiet_phases = 0;  // QuietPhases alive on this thread
std::atomic<const char*> phase_at_stop{nullptr};
std::atomic<const char*> cause_of_stop{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr const char* kTimeLimitCause = "time limit reached";

extern "C" void stop_on_signal(int signal_number) {
  request_stop(signal_number == SIGALRM ? kTimeLimitCause : "stop request");
}

// True when the signal was ignored when we started: whoever started us chose that it should not reach us.
bool inherited_as_ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

const std::chrono::steady_clock::time_point program_start = std::chrono::steady_clock::now();
std::atomic<bool> phase_trace{false};

}  // namespace

const std::atomic<bool>& install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = stop_on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or open returns, and the flag gets looked at
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (inherited_as_ignored(signal_number)) continue;
    if (sigaction(signal_number, &action, nullptr) != 0) std::perror("sigaction");
  }
  return stop_requested;
}

void request_stop(const char* cause) {
  if (stop_requested.exchange(true, std::memory_order_relaxed)) return;
  phase_at_stop.store(current_phase.load(std::memory_order_relaxed), std::memory_order_relaxed);
  cause_of_stop.store(cause, std::memory_order_relaxed);
}

bool request_stop_after(double seconds) {
  struct sigaction action {};
  action.sa_handler = stop_on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART, as for SIGTERM
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  // A mask inherited with SIGALRM blocked would keep the limit from ever arriving; threads started later
  // inherit this thread's mask.
  if (sigaction(SIGALRM, &action, nullptr) != 0 || pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr) != 0)
    return false;
  if (seconds <= 0) {
    request_stop(kTimeLimitCause);
    return true;
  }
  const auto whole = static_cast<long>(seconds);
  itimerval timer{};
  timer.it_value.tv_sec = whole;
  timer.it_value.tv_usec = static_cast<long>((seconds - static_cast<double>(whole)) * 1e6);
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  return setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}

void trace_phases(bool on) { phase_trace.store(on, std::memory_order_relaxed); }

QuietPhases::QuietPhases() { ++quiet_phases; }
QuietPhases::~QuietPhases() { --quiet_phases; }

void enter_phase(const char* name) {
  if (quiet_phases > 0) return;
  current_phase.store(name, std::memory_order_relaxed);
  if (!phase_trace.load(std::memory_order_relaxed)) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - program_start).count();
  std::fprintf(stderr, "c phase %s at %.3f s\n", name, seconds);
}

std::string stop_request_note() {
  if (!stop_requested.load(std::memory_order_relaxed)) return "";
  const char* phase = phase_at_stop.load(std::memory_order_relaxed);
  const char* cause = cause_of_stop.load(std::memory_order_relaxed);
  return std::string("c ") + (cause != nullptr ? cause : "stop request") + " while " +
         (phase != nullptr ? phase : "?") + "\n";
}

}  // namespace maxsat
