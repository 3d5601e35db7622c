// The command line of molvane: `molvane [--engine=NAME] INSTANCE [RUNFILE]`.
#pragma once

#include <optional>
#include <string>

#include "engines.h"

namespace molvane {

struct CommandLine {
  std::string instance_path;
  std::optional<std::string> run_file_path;  // the first stage's output: a hint, never trusted
  // Developer option for benchmarking one engine on its own; users always get the automatic choice.
  EngineResult (*engine)(SearchContext&) = solve_with_best_engine;
};

// Returns nothing (and sets `error`) when the arguments do not fit the usage.
std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error);

// MOLVANE_THREADS caps the threads of branch and bound (the front-end passes its environment on, so this
// also works through it). Returns the cap, or 0 for the default (unset, or not a number from 1 to 256, in
// which case `warning` says so).
unsigned thread_limit_from(const char* value, std::string& warning);
inline constexpr const char* kThreadsVariable = "MOLVANE_THREADS";

inline constexpr const char* kUsage = "usage: molvane INSTANCE [RUNFILE]";

}  // namespace molvane
