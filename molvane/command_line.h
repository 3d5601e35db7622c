// The command line of molvane: `molvane [OPTION]... INSTANCE [RUNFILE]`, or --help, or --version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exact_solver/shared_state/engine_options.h"
#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/option_table.h"

namespace molvane {

struct CommandLine {
  enum class Request { solve, help, version };
  Request request = Request::solve;  // --help and --version win over whatever else is there
  std::string instance_path;
  std::optional<std::string> run_file_path;  // the first stage's output: a hint, never trusted
  // Developer option for benchmarking one engine on its own; users always get the automatic choice.
  EngineResult (*engine)(SearchContext&) = solve_with_best_engine;
  std::optional<double> time_limit;           // seconds of wall-clock time from the start
  std::optional<std::string> falsified_path;  // where the answer's falsified soft clauses are listed
  std::uint64_t models = 1;                   // --top: this many best models, in order of cost
  bool quiet = false;                         // only the `s`, final `o` and `v` lines
  maxsat::ModelStyle model_style = maxsat::ModelStyle::per_format;
};

// Returns nothing (and sets `error`) when the arguments do not fit the usage. Only arguments starting
// with "--" are options (so an instance named "-x" is still read), and after "--" none is.
std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error);

inline constexpr const char* kUsage =
    "usage: molvane [OPTION]... INSTANCE [RUNFILE]\nTry 'molvane --help' for more information.";

// What --help prints: every option (from the table the parser reads), the environment, the output and the
// exit codes (the man page says the same).
const std::string& help_text();

// The options and environment variables as --help lists them.
std::vector<maxsat::OptionDoc> option_docs();
std::vector<maxsat::OptionDoc> environment_docs();

// What the environment sets: the engines' options, whether the phases are traced, and a line for each value
// that was ignored as not valid.
struct EnvironmentSettings {
  EngineOptions engines;
  bool phase_trace = false;
  std::vector<std::string> warnings;
};
EnvironmentSettings read_environment(const maxsat::Environment& environment);

}  // namespace molvane
