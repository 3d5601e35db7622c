// SIGINT and SIGTERM ask a stage program to stop and print its best model: the handler only sets a flag,
// which the program polls (while reading, setting up, searching, and inside SAT calls through the SAT
// solver's terminator), so the answer is still written by the program itself before it exits.
//
// The program also names the phase it is in as it goes: the handler notes the phase the first request
// found, and the program says so in a comment line when it stops. With the trace on (MAXSAT_PHASE_TRACE,
// which the programs read with the rest of their environment), each phase's start goes to standard error
// too ("c phase NAME at SECONDS s"), which the stop benchmark (bench/scale) uses to place its signals.
#pragma once

#include <atomic>
#include <string>

#include "maxsat_core/option_table.h"

namespace maxsat {

inline constexpr OptionDoc kPhaseTraceVariable{
    .name = "MAXSAT_PHASE_TRACE",
    .argument = "VALUE",
    .doc =
        "when set, print the start of each phase of the run on standard error (c phase NAME at SECONDS "
        "s), for measuring how fast a stop request is answered in each",
    .range = "anything, even empty",
    .default_value = "unset",
};

// Whether the trace is on: the variable is set, whatever its value.
inline bool phase_trace_from(const Environment& environment) {
  return environment(std::string(kPhaseTraceVariable.name).c_str()) != nullptr;
}

// Turns the trace of phases on or off (off at the start).
void trace_phases(bool on);

// Installs the handlers for SIGINT and SIGTERM; returns the flag they set. A signal this process was
// started with ignored (nohup, a shell's background job) stays ignored. Without SA_RESTART: a system call
// waiting when the signal comes returns EINTR, so that the program can look at the flag.
const std::atomic<bool>& install_stop_signals();

// Asks for a stop from within the program, as SIGTERM would: the flag above is set, and `cause` (a string
// literal) opens the stop note instead of "stop request". Safe from any thread and from a signal handler.
void request_stop(const char* cause);

// Asks for a stop, with the cause "time limit reached", once `seconds` of wall-clock time have passed: by
// SIGALRM, so that a system call waiting then returns EINTR as it does for SIGTERM. Requires
// install_stop_signals() first; false when the timer cannot be set.
bool request_stop_after(double seconds);

// The program enters a phase; `name` must live as long as the program (a string literal). Ignored on a
// thread that keeps quiet (below).
void enter_phase(const char* name);

// For its life, the phases the calling thread enters are not the program's: a search on a helper thread
// beside the main search would otherwise name its own in the stop note.
class QuietPhases {
 public:
  QuietPhases();
  ~QuietPhases();
  QuietPhases(const QuietPhases&) = delete;
  QuietPhases& operator=(const QuietPhases&) = delete;
};

// "c stop request while PHASE\n" when a stop request came (PHASE: the phase it found; "stop request" the
// cause given to request_stop, if that came first), "" otherwise.
std::string stop_request_note();

}  // namespace maxsat
