// The cap on branch and bound's threads from the environment, read by the program and by the library.
#pragma once

#include <string>

namespace molvane {

// MOLVANE_THREADS caps the threads of branch and bound, and 1 keeps core-guided search on one (the front-end
// passes its environment on, so this also works through it). Returns the cap, or 0 for the default (unset, or
// not a number from 1 to 256, in which case `warning` says so).
unsigned thread_limit_from(const char* value, std::string& warning);
inline constexpr const char* kThreadsVariable = "MOLVANE_THREADS";

}  // namespace molvane
