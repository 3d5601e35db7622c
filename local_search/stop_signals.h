// SIGTERM and SIGINT ask the search to stop: the handler only raises a flag that the search polls, so the
// program can still print its best model before it exits.
#pragma once

#include <atomic>

namespace truvik {

void install_stop_signals();
const std::atomic<bool>& stop_requested();

}  // namespace truvik
