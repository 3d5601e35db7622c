#include "command_line.h"

#include <string_view>
#include <vector>

namespace molvane {

namespace {

bool set_engine(std::string_view name, CommandLine& line) {
  if (name == "core-guided")
    line.engine = solve_core_guided;
  else if (name == "branch-and-bound")
    line.engine = solve_branch_and_bound;
  else if (name == "auto")
    line.engine = solve_with_best_engine;
  else
    return false;
  return true;
}

}  // namespace

std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error) {
  CommandLine line;
  std::vector<std::string> positional;
  constexpr std::string_view kEngineOption = "--engine=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kEngineOption)) {
      if (!set_engine(arg.substr(kEngineOption.size()), line)) {
        error = "unknown engine '" + std::string(arg.substr(kEngineOption.size())) +
                "' (core-guided, branch-and-bound or auto)";
        return std::nullopt;
      }
      continue;
    }
    positional.emplace_back(arg);
  }
  if (positional.empty() || positional.size() > 2) {
    error = positional.empty() ? "missing instance file" : "too many arguments";
    return std::nullopt;
  }
  line.instance_path = positional[0];
  if (positional.size() == 2) line.run_file_path = positional[1];
  return line;
}

}  // namespace molvane
