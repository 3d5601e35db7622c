// SIGINT and SIGTERM ask a stage program to stop and print its best model: the handler only sets a flag,
// which the search polls (and the SAT solver, through its terminator), so the answer is still written by
// the program itself before it exits.
#pragma once

#include <atomic>

namespace maxsat {

// Installs the handlers for SIGINT and SIGTERM; returns the flag they set.
const std::atomic<bool>& install_stop_signals();

}  // namespace maxsat
