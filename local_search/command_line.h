// The program's arguments: INSTANCE SEED SECONDS.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace truvik {

struct Options {
  std::string instance_path;
  std::uint64_t seed = 0;
  double seconds = 0;  // time budget, counted from the program's start
};

inline constexpr const char* kUsage = "usage: TRUVIK2014 INSTANCE SEED SECONDS";
inline constexpr double kMaxSeconds = 1e7;  // longer budgets are clamped to this (about 116 days)

// The options, or a message saying what is wrong with the arguments (argv[0] excluded).
std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args);

}  // namespace truvik
