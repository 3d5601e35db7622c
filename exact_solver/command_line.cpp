/*
 * Turns the arguments and a thread-count text into checked settings: a bad argument ends parsing
 * with an error, while a bad thread count only sets a warning and falls back to the default.
 */
#include "command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace molvane {

namespace {

// An unknown or empty name returns false and leaves the engine as it was.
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
    // The option may stand before, between or after the paths, and when repeated the last one
    // wins.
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

unsigned thread_limit_from(const char* value, std::string& warning) {
  if (value == nullptr) return 0;
  const std::string_view text = value;
  unsigned limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // Parsing stops at the first non-digit without an error, so "8x" yields 8 and only the end check
  // refuses it; "300" parses whole and fails the range, and an empty text fails with an error
  // code.
  if (error != std::errc{} || end != text.data() + text.size() || limit < 1 || limit > 256) {
    warning = std::string(kThreadsVariable) + "='" + std::string(text) +
              "' is not a thread count from 1 to 256; using one per core";
    return 0;
  }
  return limit;
}

}  // namespace molvane
