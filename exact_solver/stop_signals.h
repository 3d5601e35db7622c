// SIGINT and SIGTERM ask the solver to stop and print its best model; the handler only sets a flag, which
// the engines (and the SAT solver, through its terminator) poll.
#pragma once

#include <atomic>

namespace molvane {

// Installs the handlers; returns the flag they set.
const std::atomic<bool>& install_stop_signals();

}  // namespace molvane
