// The program's arguments: [--help | --version] INSTANCE SEED SECONDS.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "maxsat_core/option_table.h"

namespace truvik {

struct Options {
  std::string instance_path;
  std::uint64_t seed = 0;
  double seconds = 0;         // time budget, counted from the program's start
  bool until_budget = false;  // search until the budget is spent, even without progress
};

// --help or --version: print and exit 0, whatever else the command line holds.
enum class InfoRequest { help, version };

inline constexpr const char* kUsage = "usage: TRUVIK2014 [OPTION]... INSTANCE SEED SECONDS";
inline constexpr double kMaxSeconds = 1e7;  // longer budgets are clamped to this (about 116 days)

// What --help prints: every option (from the table the parser reads), the environment, the output and the
// exit codes (the man page says the same).
const std::string& help_text();

// The options and environment variables as --help lists them.
std::vector<maxsat::OptionDoc> option_docs();
std::vector<maxsat::OptionDoc> environment_docs();

// The options, a request for information, or a message saying what is wrong with the arguments (argv[0]
// excluded). Only arguments starting with "--" are options, so that an instance named "-x" or a negative
// SEED is still taken as an argument (and the latter rejected as such); after "--" nothing is an option.
std::variant<Options, InfoRequest, std::string> parse_command_line(const std::vector<std::string>& args);

}  // namespace truvik
