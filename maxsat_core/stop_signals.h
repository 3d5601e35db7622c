// SIGINT and SIGTERM ask a stage program to stop and print its best model: the handler only sets a flag,
// which the program polls (while reading, setting up, searching, and inside SAT calls through the SAT
// solver's terminator), so the answer is still written by the program itself before it exits.
#pragma once

#include <atomic>

namespace maxsat {

// Installs the handlers for SIGINT and SIGTERM; returns the flag they set. A signal this process was
// started with ignored (nohup, a shell's background job) stays ignored. Without SA_RESTART: a system call
// waiting when the signal comes returns EINTR, so that the program can look at the flag.
const std::atomic<bool>& install_stop_signals();

}  // namespace maxsat
