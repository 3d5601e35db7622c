#include "molvane/command_line.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace molvane {

namespace {

// What the option's value set, or why the value is wrong.
using Setter = std::optional<std::string> (*)(std::string_view value, CommandLine& line);

struct OptionSpec {
  std::string_view name;      // "--name"
  std::string_view argument;  // the value's placeholder in --help ("--name=VALUE"); empty: takes none
  std::string_view doc;       // what --help says; '\n' breaks it into lines
  Setter set;
};

constexpr double kLongestTimeLimit = 1e9;  // seconds; more is taken as this (over 30 years)

std::optional<std::string> set_engine(std::string_view name, CommandLine& line) {
  if (name == "core-guided")
    line.engine = solve_core_guided;
  else if (name == "branch-and-bound")
    line.engine = solve_branch_and_bound;
  else if (name == "clique")
    line.engine = solve_clique;
  else if (name == "auto")
    line.engine = solve_with_best_engine;
  else
    return "unknown engine '" + std::string(name) + "' (core-guided, branch-and-bound, clique or auto)";
  return std::nullopt;
}

std::optional<std::string> set_time_limit(std::string_view text, CommandLine& line) {
  double seconds = 0;
  // Plain decimal numbers only: from_chars would also take "inf", "nan" and exponents.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (!plain || error != std::errc() || end != text.data() + text.size() || !(seconds > 0))
    return "--time-limit needs a number of seconds above 0, such as 60 or 0.5, got '" + std::string(text) +
           "'";
  line.time_limit = std::min(seconds, kLongestTimeLimit);
  return std::nullopt;
}

std::optional<std::string> set_top(std::string_view text, CommandLine& line) {
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || count == 0)
    return "--top needs a whole number of models from 1 to 2^64-1, got '" + std::string(text) + "'";
  line.models = count;
  return std::nullopt;
}

std::optional<std::string> set_falsified(std::string_view path, CommandLine& line) {
  if (path.empty()) return std::string("--falsified needs a file name");
  line.falsified_path = std::string(path);
  return std::nullopt;
}

std::optional<std::string> set_model_style(std::string_view style, CommandLine& line) {
  if (style == "literals")
    line.model_style = maxsat::ModelStyle::literals;
  else if (style == "bits")
    line.model_style = maxsat::ModelStyle::bits;
  else
    return "unknown model style '" + std::string(style) + "' (literals or bits)";
  return std::nullopt;
}

std::optional<std::string> set_quiet(std::string_view, CommandLine& line) {
  line.quiet = true;
  return std::nullopt;
}

std::optional<std::string> ask_for_help(std::string_view, CommandLine& line) {
  line.request = CommandLine::Request::help;
  return std::nullopt;
}

std::optional<std::string> ask_for_version(std::string_view, CommandLine& line) {
  if (line.request == CommandLine::Request::solve) line.request = CommandLine::Request::version;
  return std::nullopt;
}

constexpr OptionSpec kOptions[] = {
    {"--time-limit", "SECONDS",
     "stop after SECONDS (a decimal number above 0) of wall-clock time from\n"
     "the start, and print the best model so far (s SATISFIABLE, exit 10)\n"
     "unless the optimum is proven by then",
     set_time_limit},
    {"--top", "N",
     "print up to N best models in order of cost, the optimum first, each\n"
     "with its o and v lines and a c line before each after the first",
     set_top},
    {"--falsified", "FILE",
     "write the soft clauses the answer's model falsifies to FILE, a line\n"
     "each: its position among the file's soft clauses (from 1), its\n"
     "weight, its literals and 0 (empty without a model)",
     set_falsified},
    {"--model", "STYLE",
     "the v line as literals (the default for classic input) or bits, a\n"
     "0/1 string (the default for 2022-format input)",
     set_model_style},
    {"--quiet", "", "print only the s line, the final o line and the v line (and\n--top's c lines)",
     set_quiet},
    {"--engine", "NAME",
     "search with this engine: auto (the default: chosen from the\n"
     "instance), core-guided, branch-and-bound or clique (independent-set\n"
     "problems only)",
     set_engine},
    {"--help", "", "print this help and exit", ask_for_help},
    {"--version", "", "print the version and exit", ask_for_version},
};

constexpr std::size_t kDocColumn = 24;  // where the options' descriptions start in --help

std::string option_lines() {
  std::string text;
  const auto put = [&](std::string_view left, std::string_view doc) {
    std::string line = "  " + std::string(left);
    line.resize(std::max(kDocColumn, line.size() + 2), ' ');
    for (std::size_t start = 0; start <= doc.size();) {
      const std::size_t end = std::min(doc.find('\n', start), doc.size());
      text += line + std::string(doc.substr(start, end - start)) + "\n";
      line.assign(kDocColumn, ' ');
      start = end + 1;
    }
  };
  for (const OptionSpec& option : kOptions) {
    const std::string left = option.argument.empty()
                                 ? std::string(option.name)
                                 : std::string(option.name) + "=" + std::string(option.argument);
    put(left, option.doc);
  }
  put("--", "end of options: the arguments after it are never options");
  return text;
}

const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

// One argument that starts with "--" (not "--" itself); an error message when it is no valid option.
std::optional<std::string> apply_option(std::string_view arg, CommandLine& line) {
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const OptionSpec* option = find_option(name);
  if (option == nullptr)
    return "unknown option '" + std::string(arg) +
           "' (an instance whose name starts with '--' is written ./" + std::string(arg) + ")";
  const bool has_value = equals != std::string_view::npos;
  if (option->argument.empty() && has_value)
    return "option '" + std::string(name) + "' takes no value, got '" + std::string(arg) + "'";
  if (!option->argument.empty() && !has_value)
    return "option '" + std::string(name) + "' needs a value: " + std::string(name) + "=" +
           std::string(option->argument);
  return option->set(has_value ? arg.substr(equals + 1) : std::string_view(), line);
}

}  // namespace

const std::string& help_text() {
  static const std::string text =
      "Usage: molvane [OPTION]... INSTANCE [RUNFILE]\n"
      "Prove the optimum of a weighted partial MaxSAT instance and print it, with a model, in the MaxSAT\n"
      "evaluation's output format. The second stage of truvik_to_molvane; it also runs on its own.\n"
      "\n"
      "INSTANCE is read plain, gzip or xz compressed, in the classic format (p wcnf / p cnf header) or the\n"
      "2022 format (h for hard clauses). RUNFILE, when given, is the first stage's output: its last model\n"
      "is checked and becomes the starting upper bound; a missing or garbled run file is ignored.\n"
      "\n"
      "Options:\n" +
      option_lines() +
      "\n"
      "Environment:\n"
      "  MOLVANE_THREADS=N  threads of branch and bound, 1 to 256 (default: one per core, at most four);\n"
      "                     1 also keeps core-guided search on one thread\n"
      "\n"
      "Output (standard output):\n"
      "  c ...     comments: what was read, progress, the bounds as they close\n"
      "  o COST    the cost of each better model, as it is found (the run file's at once, once checked)\n"
      "  s STATUS  OPTIMUM FOUND, UNSATISFIABLE (the hard clauses have no model), SATISFIABLE (a model\n"
      "            without proof: interrupted) or UNKNOWN\n"
      "  v ...     the model: a 0/1 string for 2022-format input, literals for classic input\n"
      "With --top=N, one s line, for the first model; each further model is the optimum of the instance\n"
      "with the models before it excluded, and comes as a c line, its o line and its v line. Fewer come\n"
      "when the instance has fewer models, or when a stop comes before the next one is proven.\n"
      "\n"
      "SIGINT or SIGTERM stops the search at once: the best model so far is printed.\n"
      "\n"
      "Exit status:\n"
      "  30  optimum found\n"
      "  20  the hard clauses have no model\n"
      "  10  a model without proof of optimality (interrupted, or the time limit reached)\n"
      "   0  unknown: stopped before any model was found\n"
      "   1  bad command line or unreadable instance\n"
      "  74  the answer could not be written (to standard output or the --falsified file: a full disk, a\n"
      "      closed pipe or descriptor); standard error says what failed\n";
  return text;
}

std::optional<CommandLine> parse_command_line(int argc, char** argv, std::string& error) {
  CommandLine line;
  std::vector<std::string> positional;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || !arg.starts_with("--")) {
      positional.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (const std::optional<std::string> wrong = apply_option(arg, line)) {
      error = *wrong;
      return std::nullopt;
    }
  }
  if (line.request != CommandLine::Request::solve) return line;
  if (positional.empty() || positional.size() > 2) {
    error = positional.empty() ? "missing instance file" : "too many arguments";
    return std::nullopt;
  }
  line.instance_path = positional[0];
  if (positional.size() == 2) line.run_file_path = positional[1];
  return line;
}

}  // namespace molvane
