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

inline constexpr const char* kUsage = "usage: molvane INSTANCE [RUNFILE]";

}  // namespace molvane
