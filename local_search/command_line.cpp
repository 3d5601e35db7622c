/*
 * Turns the argument vector into options, a request for information or an error message. One table
 * of options drives both the parser and the help text, so an entry added there is at once accepted
 * and listed. Parsing goes in two passes: the first sorts options from positional arguments and
 * records flags, the second converts the three positionals and is reached only when no information
 * was requested.
 */
#include "local_search/command_line.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "maxsat_core/stop_signals.h"

namespace truvik {

namespace {

// What the options set; the arguments go to Options once they are all read.
struct Flags {
  // Empty until --help or --version is seen; once set, the positional arguments no longer matter.
  std::optional<InfoRequest> request;
  bool until_budget = false;
};

struct OptionSpec {
  maxsat::OptionDoc doc;
  void (*set)(Flags& flags);  // null for "--", which the parser reads itself
};

constexpr OptionSpec kOptions[] = {
    {{.name = "--until-budget",
      .doc = "search until SECONDS are spent, even when the search stops improving"},
     [](Flags& flags) { flags.until_budget = true; }},
    {{.name = "--help", .doc = "print this help and exit"},
     [](Flags& flags) { flags.request = InfoRequest::help; }},
    {{.name = "--version", .doc = "print the version and exit"},
     [](Flags& flags) {
       // Version never replaces an earlier request while help overwrites one, so help wins in
       // either order: `--version --help` and `--help --version` both give help.
       if (!flags.request) flags.request = InfoRequest::version;
     }},
    {{.name = "--", .doc = "end of options: the arguments after it are never options"}, nullptr},
};

// The match is exact, with no abbreviations or `=value` forms. The null check keeps the `--` entry
// from being returned, so the caller may call `set` without testing it.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& option : kOptions)
    if (option.doc.name == name && option.set != nullptr) return &option;
  return nullptr;
}

// from_chars stops at the first character it cannot use, so `ptr == end` is what rejects trailing
// text: for "10s" it reads 10 and leaves the s. For an unsigned type it also refuses a minus sign,
// and a value out of range, such as 18446744073709551616 for the 64-bit seed, sets `ec`.
template <typename Number>
bool parse_whole(const std::string& text, Number& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

std::variant<Options, InfoRequest, std::string> parse_arguments(const std::vector<std::string>& args,
                                                                bool until_budget) {
  if (args.size() != 3) return std::string("expected 3 arguments, got ") + std::to_string(args.size());
  Options options;
  options.until_budget = until_budget;
  options.instance_path = args[0];
  if (options.instance_path.empty()) return std::string("the instance path is empty");
  if (!parse_whole(args[1], options.seed)) {
    return "SEED must be a non-negative integer below 2^64, got '" + args[1] + "'";
  }
  // Only plain decimal numbers: from_chars would also take "inf" and "nan".
  const bool plain = args[2].find_first_not_of("0123456789.") == std::string::npos;
  // The character test leaves out signs and exponents, so "1e3" fails there, and parse_whole
  // catches what that test lets through: an empty text, a lone dot, or "1.2.3", where reading
  // stops at the second dot.
  if (!plain || !parse_whole(args[2], options.seconds) || !std::isfinite(options.seconds)) {
    return "SECONDS must be a non-negative decimal number, got '" + args[2] + "'";
  }
  if (options.seconds > kMaxSeconds) options.seconds = kMaxSeconds;
  return options;
}

}  // namespace

const std::string& help_text() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid.
  static const std::string text =
      "Usage: TRUVIK2014 [OPTION]... INSTANCE SEED SECONDS\n"
      "Search for a cheap model of a weighted partial MaxSAT instance by stochastic local search, the first\n"
      "stage of truvik_to_molvane. It cannot prove a model optimal; the second stage, molvane, does.\n"
      "\n"
      "INSTANCE is read plain, gzip or xz compressed, in the classic format (p wcnf / p cnf header) or the\n"
      "2022 format (h for hard clauses). SEED (0 to 2^64-1) fixes the random choices: the same seed gives\n"
      "the same answer. SECONDS (a decimal number) bounds the run, counted from the start; the search\n"
      "stops earlier once it stops improving (unless --until-budget is given).\n"
      "\n"
      "Options:\n" +
      maxsat::help_entries(option_docs()) +
      "\n"
      "Environment:\n" +
      maxsat::help_entries(environment_docs()) +
      "\n"
      "Output (standard output):\n"
      "  o COST       the cost of each better model of the hard clauses, as it is found\n"
      "  c best ...   the best cost and when it was found, at most four times a second\n"
      "  c stop: ...  why the search stopped, flips per second, peak memory\n"
      "  v ...        the best model: a 0/1 string for 2022-format input, literals for classic input\n"
      "  s STATUS     SATISFIABLE with a model, UNKNOWN without one\n"
      "\n"
      "SIGINT or SIGTERM ends the search at once: the best model so far is printed.\n"
      "\n"
      "Exit status:\n"
      "  10  a model of the hard clauses was found\n"
      "   0  no model was found\n"
      "   1  bad command line or unreadable instance\n"
      "  74  the answer could not be written to standard output (a full disk, a closed pipe or\n"
      "      descriptor); standard error says so\n";
  return text;
}

std::vector<maxsat::OptionDoc> option_docs() {
  std::vector<maxsat::OptionDoc> docs;
  for (const OptionSpec& option : kOptions) docs.push_back(option.doc);
  return docs;
}

std::vector<maxsat::OptionDoc> environment_docs() { return {maxsat::kPhaseTraceVariable}; }

std::variant<Options, InfoRequest, std::string> parse_command_line(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  Flags flags;
  bool options_ended = false;
  for (const std::string& arg : args) {
    if (options_ended || !arg.starts_with("--")) {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (const OptionSpec* option = find_option(arg)) {
      option->set(flags);
    } else {
      return "unknown option '" + arg + "' (an instance whose name starts with '--' is written ./" + arg +
             ")";
    }
  }
  // Returned before the positionals are counted, so `--help` alone is not an error for want of
  // three arguments.
  if (flags.request) return *flags.request;
  return parse_arguments(positional, flags.until_budget);
}

}  // namespace truvik
